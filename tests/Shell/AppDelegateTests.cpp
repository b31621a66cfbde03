/*
 * Drives the application delegate end to end inside a simulated world made of a scripted browser,
 * workspace, window server, scheduler, defaults and extension engine. Each test builds the
 * delegate, by hand or through world.launch(), then advances simulated time with step() or drains
 * queued work with settle(). It then checks the store, the window controller, the tracker, the
 * extension bridge and the panel. Several tests hold one browser request at a gate, destroy the
 * delegate and only then let the answer through, to show that late work touches nothing. Later
 * tests cover the overlay bar, the hosted sidebar view, the command palette and the pure
 * key-to-command mapping.
 */
#include "AppWorld.h"

#include "Shell/SidebarKeyEvents.h"

#include "Ondrake/Sidebar/CommandPaletteView.h"
#include "Ondrake/Sidebar/SidebarIconButton.h"
#include "Ondrake/Sidebar/SidebarSearchField.h"
#include "Ondrake/Sidebar/SidebarTabList.h"
#include "Ondrake/Sidebar/SidebarView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace ondrake {
namespace {

using test::AppWorld;
using test::recordFile;
using test::page;

// A status item that notes whether the sidebar's panel existed when its menu was installed.
class WitnessStatusItem final : public StatusItem {
public:
    // Assigned only after the delegate exists, because it reads delegate->windowController().
    // setMenu calls it without a check, so it must be set before applicationDidFinishLaunching
    // installs the menu.
    std::function<bool()> panelExists;
    // Empty until setMenu runs, so the test can tell "never installed" apart from "installed
    // before or after the panel".
    std::optional<bool> panelExistedAtInstall;
    bool isAvailable() const override { return true; }
    void setImage(const QIcon &, const QString &) override {}
    void setMenu(std::shared_ptr<MenuModel>) override { panelExistedAtInstall = panelExists(); }
    void performClick() override {}
};

// A window list that notes what the tracker knew of the panel when it first looked.
class WitnessWindowList final : public WindowList {
public:
    // Keeps a reference to the wrapped list and forwards every query to it, so the wrapped list
    // must outlive this object; in the test it is the world's window server, declared in the same
    // scope.
    explicit WitnessWindowList(const WindowList &inner) : inner_(inner) {}
    std::function<std::optional<std::int64_t>()> sidebarNumber;
    // Nested optional: the outer one stays empty until the first scan, and the inner one holds the
    // tracker's answer, which can itself be empty. It is mutable because onScreenWindows is const.
    mutable std::optional<std::optional<std::int64_t>> sidebarNumberAtFirstScan;
    std::optional<std::vector<WindowInfo>> onScreenWindows() const override {
        // Only the first scan is recorded; later scans leave the first answer in place.
        if (!sidebarNumberAtFirstScan) sidebarNumberAtFirstScan = sidebarNumber();
        return inner_.onScreenWindows();
    }
    std::optional<WindowInfo> window(std::int64_t number) const override { return inner_.window(number); }

private:
    const WindowList &inner_;
};

// Proves that constructing the delegate is inert and that launch installs the status item before
// the panel, and creates the panel before the tracker first scans.
TEST(AppDelegate, ConstructionStartsNothingAndLaunchWiresTheGraphInOrder) {
    AppWorld world;
    world.openBrowser({page("Alpha"), page("Beta")});
    WitnessStatusItem statusItem;
    WitnessWindowList windowList(world.windowServer);
    auto platform = world.platform();
    AppDelegate *delegate = nullptr;
    // Copies each platform service from the world except two: the witness window list and the
    // witness status item are placed where the window list and the status item belong.
    AppDelegate::Platform changed{platform.scheduler, platform.workspace, windowList, platform.screens,
                                  platform.pointer, platform.frameClock, platform.defaults, platform.paths,
                                  platform.scriptEngine, platform.privacy, platform.accessibility, platform.http, platform.notifier,
                                  statusItem, platform.dialogs, platform.application, platform.makeUpdater, platform.environment,
                                  platform.linkPanel};
    // Stored in world.delegate so that the world owns it, as launch() would arrange.
    world.delegate = std::make_unique<AppDelegate>(changed);
    delegate = world.delegate.get();
    // Both lambdas capture the local pointer by reference. They can only be set now that the
    // delegate exists, and nothing calls them before launch, as the checks after step(2) confirm.
    statusItem.panelExists = [&] { return delegate->windowController() != nullptr; };
    windowList.sidebarNumber = [&] { return delegate->tracker().sidebarWindowNumber(); };

    // Two seconds of simulated time pass without a launch; nothing may be scanned, polled or
    // started in that time.
    world.step(2);
    EXPECT_FALSE(delegate->isLaunched());
    EXPECT_TRUE(delegate->tracker().isIdle());
    EXPECT_FALSE(delegate->extensionBridge().isRunning());
    EXPECT_FALSE(windowList.sidebarNumberAtFirstScan) << "nothing measured before launch";
    EXPECT_EQ(delegate->store().state(), SidebarState::loading()) << "nothing polled before launch";

    // Launch is an explicit call; settle() then runs the work it queued.
    delegate->applicationDidFinishLaunching();
    world.settle();
    // Comparing the optional with false needs setMenu to have run and to have seen no panel; an
    // empty optional fails as well.
    EXPECT_EQ(statusItem.panelExistedAtInstall, false) << "the status item comes before the panel";
    ASSERT_TRUE(windowList.sidebarNumberAtFirstScan);
    // The tracker's first scan already reported the panel's own window number, so the panel exists
    // before tracking begins.
    EXPECT_EQ(*windowList.sidebarNumberAtFirstScan, delegate->windowController()->panel().windowNumber());
    EXPECT_TRUE(delegate->extensionBridge().isRunning());
    EXPECT_TRUE(delegate->poller()->isRunning());
    EXPECT_FALSE(delegate->tracker().isIdle());
    EXPECT_TRUE(world.panel().isVisible());
    EXPECT_EQ(delegate->store().state(), SidebarState::ready());
    EXPECT_EQ(world.application.activationCount(), 0) << "launching does not take the focus";
}

// Shows that termination writes the pending debounced save at once and shuts down the poller,
// tracker, bridge and HTTP client, so that no later event does any more work.
TEST(AppDelegate, TerminationReplacesThePendingSaveWithOneAtOnceAndStopsEverything) {
    AppWorld world;
    world.openBrowser({page("Alpha"), page("Beta")});
    // A site that never answers keeps its icon's request waiting.
    world.http->hold(QUrl(QStringLiteral("https://alpha.example/favicon.ico")));
    // Launch runs the first poll, which creates records but only schedules their save, hence a
    // pending save and a still-empty record file.
    auto &app = world.launch();
    ASSERT_TRUE(world.store().hasPendingSave()) << "the first poll made records";
    EXPECT_TRUE(recordFile(world).isEmpty());
    ASSERT_TRUE(world.store().faviconLoader().isInFlight(QStringLiteral("alpha.example")));

    // The save happens inside this call: right after it there is no pending save and the file
    // holds both tabs' records.
    app.applicationWillTerminate();
    EXPECT_FALSE(world.store().hasPendingSave());
    EXPECT_EQ(recordFile(world).value(QStringLiteral("records")).toArray().size(), 2);
    EXPECT_FALSE(app.poller()->isRunning());
    EXPECT_TRUE(app.tracker().isIdle());
    EXPECT_FALSE(app.extensionBridge().isRunning());
    // Closing the HTTP client is what ends the held favicon request once settle() runs.
    EXPECT_TRUE(world.http->isClosed());
    world.settle();
    EXPECT_FALSE(world.store().faviconLoader().isInFlight(QStringLiteral("alpha.example")))
        << "the waiting request ended with the application";

    // Nothing wakes up afterwards.
    const int before = world.engine.receivedEvents().size();
    world.workspace.launch(AppWorld::kEditor);
    world.activate(AppWorld::kEditor);
    world.activate(AppWorld::kBrowser);
    world.step(5);
    EXPECT_EQ(int(world.engine.receivedEvents().size()), before);
    EXPECT_TRUE(app.tracker().isIdle());
}

// The application goes while the browser is still answering: at a quit during a poll or while a
// window is being put back. What the answer resumes must find the store and the controller gone.
TEST(AppDelegate, AnAnswerArrivingAfterTheApplicationWentTouchesNothing) {
    // Pairs the name of the engine handler to hold with a function that starts the coroutine
    // waiting on that handler.
    struct InFlight {
        const char *handler;
        std::function<QCoro::Task<>(AppWorld &, std::int64_t window)> start;
    };
    const std::vector<InFlight> cases{
        {"getSnapshot", [](AppWorld &w, std::int64_t) { return w.store().requestRefresh(); }},
        {"restoreWindowBounds", [](AppWorld &w, std::int64_t) { return w.store().restoreDisplacedWindows(); }},
        {"isWindowZoomed",
         [](AppWorld &w, std::int64_t window) -> QCoro::Task<> { co_await w.store().isWindowZoomed(window); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handler);
        AppWorld world;
        // Opens one browser window at the given bounds and keeps its id for the zoom query and the
        // position check.
        const auto id = world.openBrowser({page("Alpha")}, {40, 25, 1040, 875});
        world.launch();
        world.step(0.5);
        ASSERT_EQ(world.browserWindow(id)->bounds.left, 300) << "moved aside for the sidebar";

        // holdNext stops the next call to this handler; waitUntilReached confirms the coroutine is
        // suspended there before the delegate is destroyed.
        const auto gate = world.engine.holdNext(QString::fromLatin1(c.handler));
        // observe records whether the task finished and whether it failed, so the outcome can be
        // checked after its owner is gone.
        auto result = observe(c.start(world, id));
        ASSERT_TRUE(gate->waitUntilReached());
        gate->open();  // answered at once, but heard only once the application has gone
        // The gate is already open, but the answer is delivered only by settle(), which runs after
        // the delegate is destroyed.
        world.delegate.reset();
        world.settle();

        // The resumed task has to complete without an error, which shows the late answer was
        // absorbed rather than applied to freed objects.
        ASSERT_TRUE(result->done);
        EXPECT_FALSE(result->error);
    }
}

// The delegate's own work that outlives it: putting windows back for a hide, a quit waiting on
// that, and a crumb's tab being activated.
TEST(AppDelegate, ItsOwnWorkAnsweredAfterTheApplicationWentTouchesNothing) {
    // Here the work is started through the delegate itself instead of the store.
    struct InFlight {
        const char *handler;
        std::function<void(AppDelegate &)> start;
    };
    // The second case pairs a hide with a quit, so the quit is waiting on the held window restore.
    const std::vector<InFlight> cases{
        {"restoreWindowBounds", [](AppDelegate &app) { app.hideSidebar(); }},
        {"restoreWindowBounds",
         [](AppDelegate &app) {
             app.hideSidebar();
             app.quit();
         }},
        {"activateTab",
         [](AppDelegate &app) { app.activateCrumbTab(app.store().windows().front().tabs.front().id); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handler);
        AppWorld world;
        world.openBrowser({page("Alpha"), page("Beta")}, {40, 25, 1040, 875});
        auto &app = world.launch();
        world.step(0.5);
        ASSERT_FALSE(app.store().windows().empty());

        // Holds the handler that the chosen action calls first, then releases it and destroys the
        // delegate before the answer is delivered.
        const auto gate = world.engine.holdNext(QString::fromLatin1(c.handler));
        c.start(app);
        ASSERT_TRUE(gate->waitUntilReached());
        gate->open();
        world.delegate.reset();
        world.settle();
        // Even the quit that was waiting on the held restore may not reach the application once
        // the delegate has gone.
        EXPECT_EQ(world.application.terminationRequests(), 0);
    }
}

// Reopening, such as a click on the application's icon, makes the hidden sidebar wanted and
// visible again and brings the browser forward, but only if the browser is running.
TEST(AppDelegate, ReopeningWantsTheSidebarBackAndActivatesTheBrowser) {
    AppWorld world;
    world.openBrowser({page("Alpha")});
    // The editor is made the active application first, so activating the browser on reopen can be
    // observed.
    world.workspace.launch(AppWorld::kEditor);
    world.activate(AppWorld::kEditor);
    auto &app = world.launch();
    app.hideSidebar();
    world.settle();
    ASSERT_FALSE(world.panel().isVisible());

    // Returns true in both situations; the difference lies in what is activated.
    EXPECT_TRUE(app.applicationShouldHandleReopen());
    world.settle();
    EXPECT_TRUE(world.presence().userWantsSidebar);
    EXPECT_TRUE(world.panel().isVisible());
    EXPECT_EQ(world.application.activatedOthers(), std::vector<QString>{AppWorld::kBrowser});
    EXPECT_TRUE(world.safari.isActive());

    world.safari.quit();
    world.settle();
    EXPECT_TRUE(app.applicationShouldHandleReopen()) << "answers yes with the browser gone too";
    // The count stays at the one activation from before the browser quit.
    EXPECT_EQ(world.application.activatedOthers().size(), 1u) << "and activates nothing";
}

// Key commands go straight to the store: selectAll selects every tab (three here), clearSelection
// empties the selection, and toggleCompactMode flips compact mode each time.
TEST(AppDelegate, KeyCommandsActOnTheStore) {
    AppWorld world;
    world.openBrowser({page("Alpha"), page("Beta"), page("Gamma")});
    auto &app = world.launch();
    auto &store = world.store();

    app.handleKeyCommand(SidebarKeyCommand::selectAll);
    EXPECT_EQ(store.selection().ids.size(), 3);
    app.handleKeyCommand(SidebarKeyCommand::clearSelection);
    EXPECT_TRUE(store.selection().ids.empty());

    // The focus token rises by one on each focusSearch, even when search is already active, so
    // each press can ask for focus again.
    const int token = store.searchFocusToken();
    app.handleKeyCommand(SidebarKeyCommand::focusSearch);
    EXPECT_TRUE(store.isSearchActive());
    EXPECT_EQ(store.searchFocusToken(), token + 1);
    app.handleKeyCommand(SidebarKeyCommand::focusSearch);
    EXPECT_TRUE(store.isSearchActive()) << "focusing again keeps the field open";
    EXPECT_EQ(store.searchFocusToken(), token + 2);

    app.handleKeyCommand(SidebarKeyCommand::toggleCompactMode);
    EXPECT_TRUE(store.isCompact());
    app.handleKeyCommand(SidebarKeyCommand::toggleCompactMode);
    EXPECT_FALSE(store.isCompact());
}

// handleKeyDown returns true only when it consumed the key. Escape is consumed only while
// something is selected, and a plain letter never is.
TEST(AppDelegate, KeysPressedInTheKeyPanelBecomeCommands) {
    AppWorld world;
    world.openBrowser({page("Alpha"), page("Beta")});
    world.launch();
    auto &store = world.store();
    auto &controller = *world.app().windowController();
    // Makes the panel the active, key window first, as it is while the user types in it.
    world.panel().activateWindow();
    QApplication::setActiveWindow(&world.panel());
    ASSERT_TRUE(world.panel().isKeyWindow());

    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    EXPECT_TRUE(controller.handleKeyDown(selectAll));
    EXPECT_EQ(store.selection().ids.size(), 2);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(controller.handleKeyDown(escape));
    EXPECT_TRUE(store.selection().ids.empty());
    EXPECT_FALSE(controller.handleKeyDown(escape)) << "Escape without a selection goes on to the view";
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_FALSE(controller.handleKeyDown(plain));
}

// Compact mode set straight on the store still resizes the panel and, with the expand setting on,
// the browser window's left edge moves from 300 to 64 and back to 300 on expanding.
TEST(AppDelegate, ThePanelFollowsTheCompactFlagHoweverItChanges) {
    AppWorld world;
    world.openBrowser({page("Alpha")}, {40, 25, 1040, 875});
    // With this setting off, compacting would not be expected to give the browser its room back.
    world.defaults.setBool(AppDelegate::kExpandSafariWhenCompactKey, true);
    auto &app = world.launch();
    auto &controller = *app.windowController();
    const auto id = world.safari.windows().front().id;
    ASSERT_EQ(world.browserWindow(id)->bounds.left, 300) << "moved aside for the expanded sidebar";

    // Not through the view: straight on the store, as the menu, a key or the settings do.
    world.store().setCompact(true);
    world.settle();
    EXPECT_TRUE(controller.isCompact());
    world.step(0.1);
    EXPECT_EQ(world.panel().frame().width(), controller.compactWidth());
    EXPECT_EQ(world.browserWindow(id)->bounds.left, 64) << "the browser takes back the room";

    // A second report of a state the store already has leaves the browser where it is.
    app.compactModeChanged(true);  // the view's own report of the same change adds nothing
    world.step(0.1);
    EXPECT_EQ(world.browserWindow(id)->bounds.left, 64);

    world.store().setCompact(false);
    world.step(0.1);
    EXPECT_FALSE(controller.isCompact());
    EXPECT_EQ(world.panel().frame().width(), controller.expandedWidth());
    EXPECT_EQ(world.browserWindow(id)->bounds.left, 300) << "expanding docks again";
}

// A stored theme name gives the panel's appearance. The match is exact: unknown names and "Dark"
// with a capital leave it empty, meaning no fixed appearance. A later themeChanged overrides the
// stored value either way.
TEST(AppDelegate, ThePanelTakesTheThemesAppearance) {
    struct Case {
        std::optional<QString> stored;
        std::optional<PanelAppearance> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("dark"), PanelAppearance::dark},
        {QStringLiteral("neoCitrus"), PanelAppearance::light},
        {QStringLiteral("highContrast"), std::nullopt},
        {QStringLiteral("Dark"), std::nullopt},
    };
    for (const auto &c : cases) {
        AppWorld world;
        // When stored is empty the key is left unset, which gives the first case of the table.
        if (c.stored) world.defaults.setString(QStringLiteral("SidebarTheme"), *c.stored);
        auto &app = world.launch();
        EXPECT_EQ(world.panel().appearance(), c.expected) << c.stored.value_or(QStringLiteral("-")).toStdString();
        app.themeChanged(SidebarThemeChoice::oled);
        EXPECT_EQ(world.panel().appearance(), PanelAppearance::dark);
        app.themeChanged(SidebarThemeChoice::system);
        EXPECT_EQ(world.panel().appearance(), std::nullopt);
    }
}

// A workspace signal emitted on another thread is handled on the main thread. The log stays empty
// until settle() runs the queued handler.
TEST(AppDelegate, AWorkspaceNotificationFromAnotherThreadIsHandledOnTheMainThread) {
    AppWorld world;
    world.openBrowser({page("Alpha")});
    world.launch();
    world.step(1);
    LogCapture log;
    std::thread elsewhere([&] {
        // The thread is joined before checking, so any handler run directly on the emitting thread
        // would already have logged.
        Q_EMIT world.workspace.applicationLaunched(RunningApplication{AppWorld::kEditor, 900, false, false});
    });
    elsewhere.join();
    EXPECT_TRUE(log.messages(QStringLiteral("Sidebar")).empty()) << "nothing ran on the other thread";
    world.settle();
    const auto lines = log.messages(QStringLiteral("Sidebar"));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Presence: activated=- "))) << lines.front().toStdString();
}

// The presence log line names an application only for an activation. A launch or a termination
// logs "-".
TEST(AppDelegate, OnlyAnActivationNamesTheApplicationPresenceIsEvaluatedFor) {
    enum class Event { activated, launched, terminated };
    const struct {
        Event event;
        QString named;
    } cases[] = {
        {Event::activated, AppWorld::kEditor},
        {Event::launched, QStringLiteral("-")},
        {Event::terminated, QStringLiteral("-")},
    };
    for (const auto &c : cases) {
        AppWorld world;
        world.openBrowser({page("Alpha")});
        world.launch();
        world.step(1);
        // The editor is launched and settled before the log capture starts, so the terminate case
        // has an application to end and the launch itself is not logged.
        world.workspace.launch(AppWorld::kEditor);
        world.settle();
        LogCapture log;
        switch (c.event) {
        case Event::activated: world.workspace.activate(AppWorld::kEditor); break;
        case Event::launched: world.workspace.launch(QStringLiteral("com.example.Viewer")); break;
        case Event::terminated: world.workspace.terminate(AppWorld::kEditor); break;
        }
        world.settle();
        const auto lines = log.messages(QStringLiteral("Sidebar"));
        ASSERT_FALSE(lines.empty()) << int(c.event);
        EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Presence: activated=%1 ").arg(c.named)))
            << lines.front().toStdString();
    }
}

// Each poll passes the browser's own window ids to the tracker, which keeps the whole set. The log
// line lists the ids in the order first, second, joined by a comma.
TEST(AppDelegate, TheTrackerLearnsTheBrowsersOwnWindowIDs) {
    AppWorld world;
    const auto first = world.openBrowser({page("Alpha")});
    LogCapture log;
    auto &app = world.launch();
    EXPECT_EQ(app.tracker().knownSafariWindowIDs(), std::set<std::int64_t>{first});

    SimulatedSafari::Window second;
    second.tabs = {page("Beta")};
    const auto secondID = world.safari.addWindow(second);
    world.poll();
    EXPECT_EQ(app.tracker().knownSafariWindowIDs(), (std::set<std::int64_t>{first, secondID}));
    EXPECT_TRUE(log.contains(QStringLiteral("Safari's own window ids: %1,%2").arg(first).arg(secondID)));
}

// Each case gives a key, its modifiers, the text a real event carries, whether tabs are selected,
// and the command expected. Delete closes tabs only when a selection exists, a plain letter maps
// to nothing, and adding Alt to Control+A maps to nothing.
TEST(SidebarKeyEvents, KeysAreReadWithoutTheirModifiers) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool hasSelection;
        std::optional<SidebarKeyCommand> expected;
    };
    const auto command = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const Case cases[] = {
        {Qt::Key_A, command, QStringLiteral("\x01"), false, SidebarKeyCommand::selectAll},
        {Qt::Key_F, command, QStringLiteral("\x06"), false, SidebarKeyCommand::focusSearch},
        {Qt::Key_T, command | shift, QStringLiteral("\x14"), false, SidebarKeyCommand::reopenLastClosed},
        {Qt::Key_C, command | shift, QStringLiteral("\x03"), false, SidebarKeyCommand::toggleCompactMode},
        {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), true, SidebarKeyCommand::clearSelection},
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\x08"), true, SidebarKeyCommand::closeSelection},
        {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), true, SidebarKeyCommand::closeSelection},
        {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), false, std::nullopt},
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false, std::nullopt},
        {Qt::Key_A, command | Qt::AltModifier, QStringLiteral("\x01"), false, std::nullopt},
    };
    for (const auto &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(sidebarKeyCommand(event, c.hasSelection), c.expected) << c.key;
    }
}

}  // namespace
}  // namespace ondrake

namespace ondrake {
namespace {

// Acts as the extension would: writes the encoded state into the state file of the exchange
// folder, posts the change notification and settles so the delegate has read the file before the
// helper returns. A failed open ends only this helper, through the ASSERT.
void writeExtensionState(test::AppWorld &world, const ExtensionState &state) {
    const auto folder = OndrakeExtensionProtocol::exchangeDirectory(true, world.folders.paths().home);
    QFile file(QDir(*folder).filePath(OndrakeExtensionProtocol::stateFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*state.encoded());
    file.close();
    world.notifier.post(OndrakeExtensionProtocol::stateChangedNotification);
    world.settle();
}

// The overlay title follows the front window's active tab. currentTab counts from 1, so 2 selects
// "Beta" out of Alpha, Beta, Gamma.
TEST(AppDelegate, TheImmersiveBarShowsTheFrontWindowsActiveTab) {
    test::AppWorld world;
    world.openBrowser({test::page("Alpha"), test::page("Beta"), test::page("Gamma")});
    world.safari.update([](std::vector<SimulatedSafari::Window> &windows) { windows.front().currentTab = 2; });
    auto &app = world.launch();
    world.step(1);
    EXPECT_EQ(app.overlayModel().title(), QStringLiteral("Beta"));
    ASSERT_FALSE(app.overlayModel().breadcrumb().crumbs.empty());
    EXPECT_EQ(app.overlayModel().breadcrumb().crumbs.back().title, QStringLiteral("Beta"));

    // While the extension's report is recent, its title of the active tab wins.
    ExtensionState state;
    // Stamped with the current simulated wall time, so the report counts as recent.
    state.updatedAt = world.scheduler.wallNow();
    state.tabs = {ExtensionTab{7, 1, QStringLiteral("Beta — as the extension sees it"), std::nullopt, true, false}};
    state.focusedWindowID = 1;
    writeExtensionState(world, state);
    EXPECT_EQ(app.overlayModel().title(), QStringLiteral("Beta — as the extension sees it"));
    // Moving the wall clock 20 seconds ahead makes the report stale; refreshOverlay recomputes the
    // title from the browser's own data.
    world.scheduler.setWallNow(world.scheduler.wallNow().addSecs(20));
    app.refreshOverlay();
    EXPECT_EQ(app.overlayModel().title(), QStringLiteral("Beta")) << "a stale report no longer counts";

    // With no browser windows left, both the title and the crumbs are empty.
    world.safari.update([](std::vector<SimulatedSafari::Window> &windows) { windows.clear(); });
    world.poll();
    world.settle();
    EXPECT_EQ(app.overlayModel().title(), QString());
    EXPECT_TRUE(app.overlayModel().breadcrumb().crumbs.empty());
}

// A crumb click selects its tab and activates it in the browser. Beta is the second tab, so the
// browser's one-based currentTab becomes 2, and the tracker starts watching the window ordering.
TEST(AppDelegate, ACrumbClickSelectsAndActivatesItsTab) {
    test::AppWorld world;
    const auto id = world.openBrowser({test::page("Alpha"), test::page("Beta")});
    auto &app = world.launch();
    const auto beta = world.store().windows().front().tabs.at(1);
    app.overlayModel().onActivateCrumb(beta.id);
    world.settle();
    EXPECT_EQ(world.browserWindow(id)->currentTab, 2);
    EXPECT_EQ(world.store().selection().ids, SharedTextSet{beta.id});
    EXPECT_TRUE(app.tracker().orderingWatchUntil()) << "the raised window's ordering is watched";

    // An id that matches no tab leaves the selection as it was.
    app.overlayModel().onActivateCrumb(QStringLiteral("tab-gone"));  // a tab that went does nothing
    world.settle();
    EXPECT_EQ(world.store().selection().ids, SharedTextSet{beta.id});
}

// The immersive coordinator runs only when the defaults switch and the feature flag are both on.
// Once running, it receives the tracker's samples and a new evaluation on each application
// activation.
TEST(AppDelegate, TheImmersiveCoordinatorFollowsTheFeatureAndHearsSamplesAndActivations) {
    test::AppWorld world;
    world.defaults.setBool(AppDelegate::kImmersiveModeKey, true);
    world.openBrowser({test::page("Alpha")});
    auto &app = world.launch();
    EXPECT_FALSE(app.immersive()->isEnabled()) << "the switch alone does not enable it";

    // The feature switched on in the settings turns the bar on, and off again.
    world.store().flags().setOverride(true, FeatureFlag::immersiveMode());
    world.settle();
    ASSERT_TRUE(app.immersive()->isEnabled());
    world.step(1);
    EXPECT_EQ(app.immersive()->lastSample(), app.tracker().lastSample());
    const int before = app.immersive()->evaluationCount();
    world.workspace.launch(test::AppWorld::kEditor);
    world.activate(test::AppWorld::kEditor);
    EXPECT_GT(app.immersive()->evaluationCount(), before);

    world.store().flags().setOverride(false, FeatureFlag::immersiveMode());
    world.settle();
    EXPECT_FALSE(app.immersive()->isEnabled());
}

}  // namespace
}  // namespace ondrake

namespace ondrake {
namespace {

// Saves the widget's rendering as a PNG in a screenshots folder next to the test binary, creating
// the folder first. Errors from creating or saving are not checked.
void saveScreenshot(QWidget &widget, const QString &name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The panel hosts the sidebar view, whose compact toggle, search focus and edge dragging all
// report back through the delegate to the window controller.
TEST(AppDelegate, ThePanelHostsTheSidebarAndHearsItsReports) {
    test::AppWorld world;
    world.openBrowser({test::page("Alpha"), test::page("Beta"), test::page("Gamma")});
    auto &app = world.launch();
    world.step(1);
    auto *view = app.sidebarView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->window(), &world.panel());
    QCoreApplication::processEvents();  // the list lays its rows out from the event loop
    ASSERT_NE(view->tabList(), nullptr);
    EXPECT_EQ(view->tabList()->model()->rowCount(), 3) << "the browser's three tabs";
    const QImage painted = world.panel().grab().toImage();
    EXPECT_EQ(painted.size(), world.panel().size());
    saveScreenshot(world.panel(), QStringLiteral("application-sidebar"));

    // The sidebar's own compact toggle narrows the panel.
    view->compactToggle()->click();
    world.step(0.1);
    EXPECT_TRUE(app.windowController()->isCompact());
    EXPECT_EQ(world.panel().frame().width(), app.windowController()->compactWidth());
    view->compactToggle()->click();
    world.step(0.1);
    EXPECT_FALSE(app.windowController()->isCompact());

    // While its search field has the focus the panel's key commands are off.
    world.panel().activateWindow();
    QApplication::setActiveWindow(&world.panel());
    world.store().focusSearch();
    view->searchField()->lineEdit()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.windowController()->searchFieldIsFocused);
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    EXPECT_FALSE(app.windowController()->handleKeyDown(selectAll));

    // Dragging the edge resizes the panel and docks again when it ends.
    app.sidebarResizeBegan();
    app.sidebarResize(-500);
    app.sidebarResizeEnded();
    world.step(0.1);
    EXPECT_EQ(world.panel().frame().width(), SidebarWindowController::kMinimumWidth);
    EXPECT_EQ(world.defaults.doubleForKey(SidebarWindowController::kWidthKey), SidebarWindowController::kMinimumWidth);
}

// The palette opens from the status menu and edits the store's search query. Closing its window by
// any route empties the query, and the overlay's button reopens the same window.
TEST(AppDelegate, TheCommandPaletteSearchesTheStoreAndClearsItsSearchWhenItCloses) {
    test::AppWorld world;
    world.openBrowser({test::page("Alpha"), test::page("Beta")});
    auto &app = world.launch();
    ASSERT_TRUE(world.statusItem.choose({"Command Palette…"}));
    QWidget *window = app.secondaryWindows().window(SecondaryWindows::Kind::commandPalette);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto *palette = window->findChild<CommandPaletteView *>();
    ASSERT_NE(palette, nullptr);

    QTest::keyClicks(palette->field(), QStringLiteral("bet"));
    EXPECT_EQ(world.store().searchQuery(), QStringLiteral("bet"));
    window->close();
    EXPECT_TRUE(world.store().searchQuery().isEmpty());

    // The bar's palette button opens the same window; the palette's own dismissal closes it.
    app.overlayModel().onCommandPalette();
    EXPECT_EQ(app.secondaryWindows().window(SecondaryWindows::Kind::commandPalette), window);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClicks(palette->field(), QStringLiteral("alp"));
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(world.store().searchQuery().isEmpty());
}

}  // namespace
}  // namespace ondrake
