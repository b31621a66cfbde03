/*
 * Tests that sidebar row actions (marks, close, clicks and group filing) hit the clicked tab alone
 * or the whole selection holding it, that search rows act only on the clicked result, and that row
 * clicks or retries made while a refresh is held queue just one more refresh. MutingBrowser passes
 * every browser call except setMuted to an in-memory controller and logs mute requests itself.
 * ActionWorld builds a store over it, runs one refresh and makes two action sets that share a
 * callback logging new-group requests. HeldRefreshWorld puts a live sidebar view over a store
 * whose snapshots the test can hold. Most tests fire an action, call settle() so the browser tasks
 * finish, then check the store or the inner controller.
 */
#include "../Store/StoreTestSupport.h"
#include "ViewWorld.h"

#include "Ondrake/Sidebar/GroupPromptDialog.h"
#include "Ondrake/Sidebar/SidebarMessageView.h"
#include "Ondrake/Sidebar/SidebarRowActions.h"
#include "Ondrake/Sidebar/SidebarTabList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ondrake;
using namespace ondrake::test;

namespace {

// The in-memory browser, able to mute: it remembers which tabs it was asked to mute.
class MutingBrowser final : public BrowserAdapter {
public:
    // The inner controller gets the base capability mask and the window list moved in.
    explicit MutingBrowser(std::vector<SafariWindow> windows)
        : inner_(BrowserCapabilities(0x2C3E3), std::move(windows)) {}

    MockSafariController &inner() { return inner_; }
    const MockSafariController &inner() const { return inner_; }
    // Each setMuted call adds one (tab id, requested state) pair, in call order. Mutes never reach
    // the inner controller, so tests count these pairs instead of looking at browser tabs.
    std::vector<std::pair<QString, bool>> muted;

    // Reports the inner mask OR'd with one more bit, so the store sees a wider set of capabilities
    // than the inner controller was built with.
    BrowserCapabilities capabilities() const override { return BrowserCapabilities(0x2C3E3 | 0x800); }
    QCoro::Task<std::vector<SafariWindow>> snapshot() override { return inner_.snapshot(); }
    QCoro::Task<> activateTab(SafariTab tab) override { return inner_.activateTab(std::move(tab)); }
    QCoro::Task<> closeTab(SafariTab tab) override { return inner_.closeTab(std::move(tab)); }
    QCoro::Task<> moveTabs(SafariTabMove move) override { return inner_.moveTabs(std::move(move)); }
    QCoro::Task<std::optional<SafariWindowFrameChange>> reserveSpace(double a, double b) override {
        return inner_.reserveSpace(a, b);
    }
    QCoro::Task<> restoreWindowBounds(SafariWindowFrameChange change) override {
        return inner_.restoreWindowBounds(std::move(change));
    }
    QCoro::Task<std::optional<SafariWindowFrameChange>> setLeftEdge(double left) override { return inner_.setLeftEdge(left); }
    QCoro::Task<std::optional<bool>> isWindowZoomed(std::int64_t id) override { return inner_.isWindowZoomed(id); }
    QCoro::Task<> openTab(std::optional<QUrl> url, std::optional<std::int64_t> window) override {
        return inner_.openTab(std::move(url), window);
    }
    QCoro::Task<> addReadingListItem(QUrl url, QString title) override {
        return inner_.addReadingListItem(std::move(url), std::move(title));
    }
    // Logs the request and completes at once, changing no browser state. The store's record is
    // therefore the only lasting trace of a mute.
    QCoro::Task<> setMuted(bool mute, SafariTab tab) override {
        muted.emplace_back(tab.id, mute);
        co_return;
    }

private:
    MockSafariController inner_;
};

// The store over that browser with every window listed:
//   window 1 (front): a1 [a2] a3      window 2: b1 b2
struct ActionWorld : StorePlatform {
    // Declared before store, so it is built first and, by reverse destruction order, outlives the
    // store made from it in the constructor.
    MutingBrowser browser{ViewWorld::session()};
    std::unique_ptr<TabStore> store;
    // Each entry holds the tab ids of one new-group request. Both action sets share one lambda, so
    // requests from either end up here in call order.
    std::vector<std::vector<QString>> groupRequests;
    TabRowActions actions;
    TabRowActions search;

    // The store is made only after every window is shown, and one refresh runs to completion. That
    // way store->windows() already lists both windows before any test calls tab(), which would
    // throw otherwise.
    ActionWorld() {
        EXPECT_TRUE(folders.isValid());
        showAllWindows();
        store = makeStore(browser, std::make_shared<ScriptedHttpClient>());
        poll();
        const auto request = [this](std::vector<SafariTab> tabs) {
            std::vector<QString> ids;
            for (const auto &tab : tabs) ids.push_back(tab.id);
            groupRequests.push_back(ids);
        };
        actions = SidebarRowActions::make(*store, request);
        search = SidebarRowActions::forSearch(*store, request);
    }
    // Blocks until the store's refresh coroutine finishes on the test scheduler.
    void poll() { runToCompletion(scheduler, store->requestRefresh()); }
    // Three rounds of Qt events followed by a scheduler drain let work queued by one round (say, a
    // browser task finishing and scheduling a follow-up) run in the next.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            scheduler.runUntilIdle();
        }
    }
    // Searches the store's view of the windows, not the browser's. Throws for an id the store no
    // longer lists, such as a tab already closed.
    const SafariTab &tab(const QString &id) const {
        for (const auto &w : store->windows())
            for (const auto &t : w.tabs)
                if (t.id == id) return t;
        throw std::runtime_error("no such tab");
    }
    const TabRecord &record(const QString &id) const { return *store->record(id); }
    // Browser tab ids are mapped to the store's own record key through ondrakeIDs. The edit runs
    // inside updateBook so the change goes through the store's own write path.
    void change(const QString &id, const std::function<void(TabRecord &)> &edit) {
        const auto key = store->ondrakeIDs().value(id);
        store->updateBook([&](TabRecordBook &book) { edit(book.records.at(key)); });
    }
    // The plain select replaces any earlier selection, and each command select adds one tab. The
    // selection spans both windows, leaving a2 and b1 outside it as unselected targets.
    void selectThree() {  // a1, a3 and b2
        store->select(QStringLiteral("a1"), SidebarModifiers::none());
        store->select(QStringLiteral("a3"), SidebarModifiers::command());
        store->select(QStringLiteral("b2"), SidebarModifiers::command());
    }
    // Reads the inner controller's windows, so closes are checked where the browser holds them
    // rather than in the store's copy.
    std::vector<QString> openTabs() const {
        std::vector<QString> ids;
        for (const auto &w : browser.inner().windows())
            for (const auto &t : w.tabs) ids.push_back(t.id);
        return ids;
    }
    // A member pointer lets one helper read any bool mark. Ids come in store window and tab order,
    // which is why expected lists read a1, a3, b2. Tabs without a record are skipped.
    std::vector<QString> marked(bool TabRecord::*mark) const {
        std::vector<QString> ids;
        for (const auto &w : store->windows())
            for (const auto &t : w.tabs)
                if (const TabRecord *r = store->record(t.id); r && r->*mark) ids.push_back(t.id);
        return ids;
    }
};

using IDs = std::vector<QString>;

// Clicking b1 or a2, which lie outside the selection, marks only that tab. Clicking any of a1, a3
// or b2 marks all three selected tabs.
TEST(SidebarRowActions, MarksActOnTheClickedTabOrOnTheWholeSelectionItBelongsTo) {
    struct Case {
        const char *name;
        const char *clicked;
        bool TabRecord::*mark;
        std::function<void(TabRowActions &, const SafariTab &)> fire;
        IDs expected;
    };
    const std::vector<Case> cases = {
        {"important, unselected", "b1", &TabRecord::important, [](auto &a, auto &t) { a.toggleImportant(t); }, {"b1"}},
        {"important, selected", "a3", &TabRecord::important, [](auto &a, auto &t) { a.toggleImportant(t); },
         {"a1", "a3", "b2"}},
        {"locked, selected", "b2", &TabRecord::locked, [](auto &a, auto &t) { a.toggleLocked(t); }, {"a1", "a3", "b2"}},
        {"pinned, unselected", "a2", &TabRecord::pinned, [](auto &a, auto &t) { a.togglePinned(t); }, {"a2"}},
        {"pinned, selected", "a1", &TabRecord::pinned, [](auto &a, auto &t) { a.togglePinned(t); }, {"a1", "a3", "b2"}},
        {"read later, selected", "a1", &TabRecord::readLater, [](auto &a, auto &t) { a.toggleReadLater(t); },
         {"a1", "a3", "b2"}},
        {"muted, selected", "a3", &TabRecord::muted, [](auto &a, auto &t) { a.toggleMuted(t); }, {"a1", "a3", "b2"}},
    };
    // A fresh world per case keeps marks from earlier cases from leaking into later checks.
    for (const auto &c : cases) {
        ActionWorld world;
        world.selectThree();
        c.fire(world.actions, world.tab(QString::fromUtf8(c.clicked)));
        world.settle();
        EXPECT_EQ(world.marked(c.mark), c.expected) << c.name;
    }
}

// The clicked tab's current mark decides the new value for every target. A target that already has
// that value is still sent through the action.
TEST(SidebarRowActions, EveryTargetTakesTheOppositeOfTheClickedTabsMark) {
    ActionWorld world;
    world.change(QStringLiteral("a3"), [](TabRecord &r) { r.muted = true; });
    world.change(QStringLiteral("b2"), [](TabRecord &r) { r.readLater = true; });
    world.selectThree();
    // a1 is unmuted, so all three are muted, a3 again.
    world.actions.toggleMuted(world.tab(QStringLiteral("a1")));
    world.settle();
    EXPECT_EQ(world.marked(&TabRecord::muted), (IDs{"a1", "a3", "b2"}));
    // Three mute requests, one per target, including a3, which was already muted.
    EXPECT_EQ(world.browser.muted.size(), 3u);
    // b2 is on the list, so all three come off it.
    world.actions.toggleReadLater(world.tab(QStringLiteral("b2")));
    world.settle();
    // b2 was on the list, so all three targets come off it.
    EXPECT_TRUE(world.marked(&TabRecord::readLater).empty());
    // b2 is now unmarked, so the same click puts all three back on the list.
    world.actions.toggleReadLater(world.tab(QStringLiteral("b2")));
    world.settle();
    EXPECT_EQ(world.marked(&TabRecord::readLater), (IDs{"a1", "a3", "b2"}));
    // Each target reaches the inner controller's reading list once, giving three entries.
    EXPECT_EQ(world.browser.inner().readingList().size(), 3u);
}

// Closing b1, which is outside the selection, closes only b1. The later action is fired from a1,
// which is selected, so all three selected tabs are targets.
TEST(SidebarRowActions, CloseTakesTheTargetsAndKeepsLockedOnes) {
    ActionWorld world;
    world.selectThree();
    world.actions.close(world.tab(QStringLiteral("b1")));
    world.settle();
    EXPECT_EQ(world.openTabs(), (IDs{"a1", "a2", "a3", "b2"}));

    // The lock is set after the selection is made, so a3 is still a target of the next action.
    world.change(QStringLiteral("a3"), [](TabRecord &r) { r.locked = true; });
    world.actions.addToReadLaterAndClose(world.tab(QStringLiteral("a1")));
    world.settle();
    // The locked tab is marked and stays; the others are marked and gone.
    EXPECT_EQ(world.openTabs(), (IDs{"a2", "a3"}));
    // a1 and b2 are gone from the browser. a3 still has a record carrying the read-later mark.
    EXPECT_TRUE(world.record(QStringLiteral("a3")).readLater);
}

// Command and shift clicks only change the selection. An option click, like a plain one, activates
// the tab, collapses the selection to it and raises the browser window once.
TEST(SidebarRowActions, ModifierClicksOnlySelectAndAPlainOrOptionClickActivates) {
    ActionWorld world;
    int raised = 0;
    world.store->onBrowserWindowRaised = [&] { ++raised; };
    world.actions.click(world.tab(QStringLiteral("b2")), SidebarModifiers::command());
    world.actions.click(world.tab(QStringLiteral("a3")), SidebarModifiers::shift());
    world.settle();
    // b2 is the last tab of the last window, so this reads its active state straight from the
    // browser.
    EXPECT_FALSE(world.browser.inner().windows().back().tabs.back().isActive);
    EXPECT_EQ(raised, 0);
    // The shift range runs from the b2 anchor to a3, so only a lower bound on its size is checked.
    EXPECT_GE(world.store->selection().ids.size(), 2);

    world.actions.click(world.tab(QStringLiteral("b2")), SidebarModifiers::option());
    world.settle();
    EXPECT_TRUE(world.browser.inner().windows().back().tabs.back().isActive);
    EXPECT_EQ(world.store->selection().ids, SharedTextSet{QStringLiteral("b2")});
    EXPECT_EQ(raised, 1);
}

// assignGroup with an id files every target, and with nullopt clears the group. requestNewGroup
// creates nothing: it only passes the targets to the callback.
TEST(SidebarRowActions, GroupActionsFileTheTargetsOrAskForANewGroup) {
    ActionWorld world;
    // Groups are behind a feature flag; settle lets the override take effect before createGroup.
    world.store->flags().setOverride(true, FeatureFlag::tabGroups());
    world.settle();
    const auto group = world.store->createGroup(QStringLiteral("Work"), {});
    ASSERT_TRUE(group);
    world.selectThree();
    world.actions.assignGroup(world.tab(QStringLiteral("a1")), group->id);
    // No settle is needed: assigning a group writes the records before the call returns.
    for (const char *id : {"a1", "a3", "b2"}) EXPECT_EQ(world.record(QString::fromUtf8(id)).groupID, group->id) << id;
    world.actions.assignGroup(world.tab(QStringLiteral("a3")), std::nullopt);
    for (const char *id : {"a1", "a3", "b2"}) EXPECT_FALSE(world.record(QString::fromUtf8(id)).groupID) << id;

    world.actions.requestNewGroup(world.tab(QStringLiteral("b2")));
    world.actions.requestNewGroup(world.tab(QStringLiteral("b1")));
    // b2 is selected, so its request carries all three ids. b1 is not, so its request carries only
    // b1.
    EXPECT_EQ(world.groupRequests, (std::vector<IDs>{{"a1", "a3", "b2"}, {"b1"}}));
}

// The search action set targets the clicked result even when it belongs to a larger selection. A
// click on a result activates it whatever the modifiers, and ends the search.
TEST(SidebarRowActions, SearchRowsActOnTheClickedResultAloneAndAClickEndsTheSearch) {
    struct Case {
        const char *name;
        bool TabRecord::*mark;
        std::function<void(TabRowActions &, const SafariTab &)> fire;
    };
    const std::vector<Case> cases = {
        {"important", &TabRecord::important, [](auto &a, auto &t) { a.toggleImportant(t); }},
        {"locked", &TabRecord::locked, [](auto &a, auto &t) { a.toggleLocked(t); }},
        {"pinned", &TabRecord::pinned, [](auto &a, auto &t) { a.togglePinned(t); }},
        {"muted", &TabRecord::muted, [](auto &a, auto &t) { a.toggleMuted(t); }},
        {"read later", &TabRecord::readLater, [](auto &a, auto &t) { a.toggleReadLater(t); }},
    };
    for (const auto &c : cases) {
        ActionWorld world;
        world.selectThree();
        world.store->setSearchQuery(QStringLiteral("beta"));
        c.fire(world.search, world.tab(QStringLiteral("a3")));
        world.settle();
        EXPECT_EQ(world.marked(c.mark), IDs{"a3"}) << c.name;
        // The selection behind the results is left as it was.
        EXPECT_EQ(world.store->selection().ids, (SharedTextSet{"a1", "a3", "b2"})) << c.name;
    }

    ActionWorld world;
    world.selectThree();
    world.store->setSearchQuery(QStringLiteral("beta"));
    world.search.close(world.tab(QStringLiteral("a3")));
    world.search.requestNewGroup(world.tab(QStringLiteral("b2")));
    world.settle();
    // Only a3 is closed, and the request from b2 carries b2 alone, although both tabs are
    // selected.
    EXPECT_EQ(world.openTabs(), (IDs{"a1", "a2", "b1", "b2"}));
    EXPECT_EQ(world.groupRequests, std::vector<IDs>{{"b2"}});

    // The search is toggled and a new query set before the result click. The test then checks that
    // the click clears both the active state and the query.
    world.store->toggleSearch();
    world.store->setSearchQuery(QStringLiteral("delta"));
    // Modifiers mean nothing to a result: it opens.
    world.search.click(world.tab(QStringLiteral("b2")), SidebarModifiers::command());
    world.settle();
    EXPECT_TRUE(world.browser.inner().windows().back().tabs.back().isActive);
    EXPECT_FALSE(world.store->isSearchActive());
    EXPECT_TRUE(world.store->searchQuery().isEmpty());
}

// Marks are written synchronously without asking the browser for a snapshot. A click updates the
// selection and returns while the refresh it starts is still waiting on the browser.
TEST(SidebarRowActions, BrowserActionsReturnAtOnceAndMarksChangeBeforeTheyReturn) {
    StoreWorld world;
    world.browser.windows = ViewWorld::session();
    auto store = world.makeStore();
    world.refresh(*store);
    // An empty new-group callback is enough here, since no group request is made.
    const auto actions = SidebarRowActions::make(*store, {});
    // The tab is taken from the session data rather than from the store, so only its id has to
    // match.
    const SafariTab a1 = ViewWorld::session().front().tabs.front();

    // Marks are written before the closure returns and ask the browser nothing.
    const int polls = world.browser.snapshotCount;
    actions.toggleImportant(a1);
    EXPECT_TRUE(store->record(a1.id)->important);
    EXPECT_EQ(world.browser.snapshotCount, polls);

    // A click returns while its refresh still waits on the browser.
    world.browser.snapshotGate.emplace();
    actions.click(a1, SidebarModifiers::none());
    EXPECT_TRUE(store->isRefreshing());
    EXPECT_EQ(store->selection().ids, SharedTextSet{a1.id});
    world.browser.snapshotGate->resolve();
    world.scheduler.runUntilIdle();
    EXPECT_FALSE(store->isRefreshing());
}

// A refresh that the test holds at the browser, with the sidebar over it.
struct HeldRefreshWorld : StoreWorld {
    std::unique_ptr<TabStore> store;
    ShellCalls shell;
    std::unique_ptr<SidebarView> view;

    HeldRefreshWorld() {
        browser.windows = ViewWorld::session();
        store = makeStore();
        refresh(*store);
        view = std::make_unique<SidebarView>(*store, shell.callbacks(), SidebarView::Services{scheduler, defaults, privacy});
        view->setPalette(lightPalette());
        view->resize(280, 520);
        view->show();
        QCoreApplication::processEvents();
        view->tabList()->rebuild();
        view->tabList()->doItemsLayout();
    }
    // Valid only after the constructor's layout pass. Otherwise visualRect has no geometry to
    // report.
    QPoint rowCentre(const QString &tabID) const {
        auto *list = view->tabList();
        return list->visualRect(list->rowModel().index(list->rowModel().rowOfTab(tabID))).center();
    }
};

// While a refresh is held at the browser, two clicks on a3 start no snapshot of their own. Once it
// is released, exactly one more snapshot runs, so the clicks merge into a single queued refresh.
TEST(SidebarRowActions, ClickingARowDuringARefreshQueuesExactlyOneMore) {
    HeldRefreshWorld world;
    const int before = world.browser.snapshotCount;
    world.browser.snapshotGate.emplace();
    auto running = observe(world.store->requestRefresh());
    EXPECT_EQ(world.browser.snapshotCount, before + 1);

    auto *viewport = world.view->tabList()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, world.rowCentre(QStringLiteral("a3")));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, world.rowCentre(QStringLiteral("a3")));
    EXPECT_EQ(world.browser.snapshotCount, before + 1);  // nothing beside the running one

    world.browser.snapshotGate->resolve();
    world.scheduler.runUntilIdle();
    EXPECT_TRUE(running->done);
    // One snapshot for the held refresh plus one for the queued one, so the count is before + 2.
    EXPECT_EQ(world.browser.snapshotCount, before + 2);
    EXPECT_FALSE(world.store->isRefreshing());
    EXPECT_EQ(world.store->selection().ids, SharedTextSet{QStringLiteral("a3")});
}

// The reported error makes the message view show an action button. The events are pumped so the
// button exists before it is looked up.
TEST(SidebarRowActions, TryAgainPressedTwiceRunsOneRefreshAndQueuesOneMore) {
    HeldRefreshWorld world;
    world.store->reportAdapterError(SafariControllerError::automationFailure(QStringLiteral("The script timed out")));
    QCoreApplication::processEvents();
    auto *retry = world.view->messageView()->actionButton();
    ASSERT_NE(retry, nullptr);
    const int before = world.browser.snapshotCount;
    world.browser.snapshotGate.emplace();
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::mouseClick(retry, Qt::LeftButton);
    // The second press finds a refresh already running and starts no snapshot of its own.
    EXPECT_EQ(world.browser.snapshotCount, before + 1);
    world.browser.snapshotGate->resolve();
    world.scheduler.runUntilIdle();
    EXPECT_EQ(world.browser.snapshotCount, before + 2);
    EXPECT_FALSE(world.store->isRefreshing());
    // The queued refresh succeeds, which takes the store out of the error state.
    EXPECT_EQ(world.store->state(), SidebarState::ready());
}

// A control-click on a3 followed by a shift-click on a1 selects the range a1 to a3, three tabs,
// and leaves a1 active in the browser. A plain click then activates a3 and makes it the only
// selection.
TEST(SidebarRowActions, RowClicksWithModifiersOnlyChangeTheSelection) {
    ViewWorld world;
    auto *list = world.view->tabList();
    list->rebuild();
    list->doItemsLayout();
    const auto centre = [&](const char *id) {
        return list->visualRect(list->rowModel().index(list->rowModel().rowOfTab(QString::fromUtf8(id)))).center();
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre("a3"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre("a1"));
    world.settle();
    EXPECT_EQ(world.store->selection().ids.size(), 3);
    EXPECT_TRUE(world.inBrowser(QStringLiteral("a1")).isActive);  // unchanged
    // The count label shows the size of the selection once the view has caught up in settle.
    EXPECT_EQ(world.view->countLabel()->text(), QStringLiteral("3 selected"));
    // Taken after settle so the image shows the three selected rows.
    saveScreenshot(world.grab(), QStringLiteral("sidebar-view-tree-selection"));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre("a3"));
    world.settle();
    EXPECT_TRUE(world.inBrowser(QStringLiteral("a3")).isActive);
    EXPECT_EQ(world.store->selection().ids, SharedTextSet{QStringLiteral("a3")});
}

// The menu is opened on b1 while a1 and b1 are selected, so its titles carry the target count. The
// failure message lists every title joined by bars, to show what the menu held.
TEST(SidebarRowActions, AContextMenuChoiceReachesTheStoreOnTheRightTabs) {
    ViewWorld world;
    world.showAllWindows();
    world.settle();
    world.store->select(QStringLiteral("a1"), SidebarModifiers::none());
    world.store->select(QStringLiteral("b1"), SidebarModifiers::command());
    auto *list = world.view->tabList();
    list->rebuild();
    list->doItemsLayout();
    const QPoint b1 = list->visualRect(list->rowModel().index(list->rowModel().rowOfTab(QStringLiteral("b1")))).center();
    const auto menu = list->contextMenuAt(b1);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->trigger({QStringLiteral("Mark Important (2 Tabs)")})) << menu->titles().join(u'|').toStdString();
    for (const char *id : {"a1", "b1"}) EXPECT_TRUE(world.store->record(QString::fromUtf8(id))->important) << id;
    // a3 is outside the selection, so the menu choice leaves it unmarked.
    EXPECT_FALSE(world.store->record(QStringLiteral("a3"))->important);
}

TEST(SidebarRowActions, NewGroupFromARowFilesItsTargetsOnceConfirmed) {
    ViewWorld world;
    world.showAllWindows();
    world.enableGroups();
    world.store->select(QStringLiteral("a1"), SidebarModifiers::none());
    world.store->select(QStringLiteral("a3"), SidebarModifiers::command());
    world.store->select(QStringLiteral("b2"), SidebarModifiers::command());
    world.settle();
    auto *list = world.view->tabList();
    list->rebuild();
    list->doItemsLayout();
    const QPoint a3 = list->visualRect(list->rowModel().index(list->rowModel().rowOfTab(QStringLiteral("a3")))).center();
    // The trigger path names a submenu and then its item. The dialog it opens states how many tabs
    // will be filed.
    ASSERT_TRUE(list->contextMenuAt(a3)->trigger({QStringLiteral("Move to Group (3 Tabs)"), QStringLiteral("New Group…")}));
    auto *dialog = world.view->groupPromptDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->messageText(), QStringLiteral("Files these 3 tabs into the new group."));
    // Typed with spaces around the name. The stored name is checked as plain Reading.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("  Reading  "));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    world.settle();
    const auto groups = world.store->sortedGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.front().name, QStringLiteral("Reading"));
    for (const char *id : {"a1", "a3", "b2"}) EXPECT_EQ(world.store->record(QString::fromUtf8(id))->groupID, groups.front().id);
    // After confirming, the prompt is gone and its text is cleared, so a later prompt starts
    // empty.
    EXPECT_FALSE(world.view->groupPrompt());
    EXPECT_TRUE(world.view->groupPromptText().isEmpty());

    // Renaming through the group's header menu.
    world.view->requestRenamePrompt(groups.front());
    auto *rename = world.view->groupPromptDialog();
    // Selecting the field first makes the typed text replace the current name.
    rename->nameField()->selectAll();
    QTest::keyClicks(rename->nameField(), QStringLiteral("Later"));
    QTest::mouseClick(rename->confirmButton(), Qt::LeftButton);
    // Checked before settle, so the rename is applied as soon as confirm is clicked.
    EXPECT_EQ(world.store->sortedGroups().front().name, QStringLiteral("Later"));
    world.settle();
    saveScreenshot(world.grab(), QStringLiteral("sidebar-view-tree-groups"));
}

}  // namespace
