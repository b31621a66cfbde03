/*
 * Tests the store's read side: selection rules, the targets of row actions, display order in each
 * view mode, window headings, record and group lookups, collapsing, the compact default, the
 * new-tab scroll target, activation, new tabs, and the mapping of Qt modifier flags. Each test
 * builds a ReadsWorld over a list of windows and reaches the store and fake browser through it.
 * Browser changes made with setWindows reach the store only on world.poll, while changeRecord and
 * addGroup edit the store's data directly, so a read straight after them shows the change. The
 * helpers ids, set and at turn literal test data into the store's types, and oneWindow is the
 * common four-tab layout.
 */
#include "ReadsWorld.h"

#include <QSignalSpy>

namespace ondrake {
namespace {

using test::ReadsWorld;
using test::tab;
using test::window;

constexpr auto kCommand = SidebarModifiers::command();
constexpr auto kShift = SidebarModifiers::shift();
constexpr auto kNone = SidebarModifiers::none();

// Keeps tab order, so comparisons check order as well as membership.
std::vector<QString> ids(const std::vector<SafariTab> &tabs) {
    std::vector<QString> result;
    for (const auto &t : tabs) result.push_back(t.id);
    return result;
}

// Builds a set for comparisons where only membership matters, such as selected ids.
SharedTextSet set(std::initializer_list<const char *> names) {
    SharedTextSet result;
    for (const auto *name : names) result.insert(QString::fromUtf8(name));
    return result;
}

// An inactive tab with a chosen URL, used where the domain arrangement must sort rows by their
// address.
SafariTab at(const QString &id, std::int64_t windowID, std::int64_t index, const QString &url,
             std::optional<QString> parent = std::nullopt) {
    return tab(id, windowID, index, false, std::move(parent), url);
}

// a ─ b (nested under a) ─ c ─ d, one window.
std::vector<SafariWindow> oneWindow() {
    return {window(1, {tab("a", 1, 1, true), tab("b", 1, 2, false, QStringLiteral("a")), tab("c", 1, 3), tab("d", 1, 4)})};
}

// MARK: Selection

struct Click {
    const char *id;
    SidebarModifiers modifiers;
};

struct SelectionCase {
    const char *name;
    std::vector<Click> clicks;
    bool collapseA = false;  // folds b away after the first click
    SharedTextSet ids;
    std::optional<QString> anchor;
};

// Traces: in "shift replaces command picks", a is clicked, then c is command-added and becomes the
// anchor, and a shift-click on d replaces the selection with the range c..d; in "command then
// shift", c is added and then removed but stays the anchor, so the shift-click still runs from c.
TEST(TabStoreSelection, ClicksFollowTheRulesOverTheDisplayOrder) {
    const std::vector<SelectionCase> cases = {
        {"plain click", {{"b", kNone}}, false, set({"b"}), "b"},
        {"command adds and moves the anchor", {{"b", kNone}, {"d", kCommand}}, false, set({"b", "d"}), "d"},
        {"shift extends downward", {{"b", kNone}, {"d", kShift}}, false, set({"b", "c", "d"}), "b"},
        {"shift extends upward", {{"d", kNone}, {"b", kShift}}, false, set({"b", "c", "d"}), "d"},
        {"shift replaces command picks", {{"a", kNone}, {"c", kCommand}, {"d", kShift}}, false, set({"c", "d"}), "c"},
        {"shift twice keeps the anchor", {{"b", kNone}, {"d", kShift}, {"a", kShift}}, false, set({"a", "b"}), "b"},
        {"shift without anchor selects alone", {{"c", kShift}}, false, set({"c"}), "c"},
        {"shift on the anchor", {{"c", kNone}, {"c", kShift}}, false, set({"c"}), "c"},
        {"command deselects, keeps the anchor", {{"c", kNone}, {"c", kCommand}}, false, set({}), "c"},
        {"command then shift extends from it", {{"a", kNone}, {"c", kCommand}, {"c", kCommand}, {"d", kShift}}, false,
         set({"c", "d"}), "c"},
        {"command with shift toggles", {{"a", kNone}, {"d", kCommand | kShift}}, false, set({"a", "d"}), "d"},
        {"option alone is a plain click", {{"a", kNone}, {"d", SidebarModifiers::option()}}, false, set({"d"}), "d"},
        {"anchor folded away: plain click", {{"b", kNone}, {"d", kShift}}, true, set({"d"}), "d"},
    };
    for (const auto &c : cases) {
        // A fresh world for each case, cleared so the first click starts from an empty selection.
        ReadsWorld world(oneWindow());
        auto &store = *world.store;
        store.clearSelection();
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            store.select(QString::fromUtf8(c.clicks[i].id), c.clicks[i].modifiers);
            // Collapsing a right after the first click hides b, the anchor just set, so a later
            // shift-click acts as a plain click.
            if (i == 0 && c.collapseA) store.toggleCollapsed(QStringLiteral("a"));
        }
        EXPECT_EQ(store.selection().ids, c.ids) << c.name;
        EXPECT_EQ(store.selection().anchor, c.anchor) << c.name;
    }
}

// In domain mode, alpha, mid and zeta sort as a, m, z; the range from z to a follows that order,
// whereas in the window, z, a, m would leave m out.
TEST(TabStoreSelection, ShiftClickFollowsTheArrangementNotTheWindow) {
    ReadsWorld world({window(1, {at("z", 1, 1, "https://zeta.example/"), at("a", 1, 2, "https://alpha.example/"),
                                 at("m", 1, 3, "https://mid.example/")})});
    auto &store = *world.store;
    store.setViewMode(SidebarViewMode::domain);
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"a", "m", "z"}));
    store.select("z", kNone);
    store.select("a", kShift);
    EXPECT_EQ(store.selection().ids, set({"a", "m", "z"})) << "in the window, m lies outside z to a";
}

TEST(TabStoreSelection, AClickClearsTheSummaryAndRepublishesOnlyChanges) {
    ReadsWorld world(oneWindow());
    auto &store = *world.store;
    store.select("b", kNone);
    store.announce(QStringLiteral("Closed 2 tabs"));
    QSignalSpy selectionSpy(&store, &TabStore::selectionChanged);
    QSignalSpy summarySpy(&store, &TabStore::lastActionSummaryChanged);
    // Clicking b again leaves the selection as it was, so no selection signal fires, but the click
    // still clears the summary once.
    store.select("b", kNone);
    EXPECT_EQ(store.lastActionSummary(), std::nullopt);
    EXPECT_EQ(summarySpy.count(), 1);
    EXPECT_EQ(selectionSpy.count(), 0);

    store.clearSelection();
    // Only the first clear changes anything, so the signal fires once.
    store.clearSelection();
    EXPECT_EQ(selectionSpy.count(), 1);
    EXPECT_EQ(store.selection(), TabSelection{});
}

TEST(TabStoreSelection, SelectedTabsComeInWindowOrderAndSkipClosedOnes) {
    ReadsWorld world(oneWindow());
    auto &store = *world.store;
    EXPECT_TRUE(store.selectedTabs().empty());
    // Clicked as d, a, c but returned in window order; after c is removed and polled, it is
    // skipped.
    store.select("d", kNone);
    store.select("a", kCommand);
    store.select("c", kCommand);
    EXPECT_EQ(ids(store.selectedTabs()), (std::vector<QString>{"a", "c", "d"}));
    world.browser->setWindows({window(1, {tab("a", 1, 1, true), tab("b", 1, 2, false, QStringLiteral("a")), tab("d", 1, 3)})});
    world.poll();
    EXPECT_EQ(ids(store.selectedTabs()), (std::vector<QString>{"a", "d"}));
}

// MARK: Targets of a row action

TEST(TabStoreTargets, TheClickedTabAloneOrTheVisibleSelection) {
    ReadsWorld world({window(1, {tab("a", 1, 1, true), tab("b", 1, 2, false, QStringLiteral("a")),
                                 at("c", 1, 3, "https://0.example/"), tab("d", 1, 4)})});
    auto &store = *world.store;
    // Reads the row as the world currently shows it, so the clicked value matches what the sidebar
    // would pass.
    const auto clicked = [&](const char *id) { return world.shown(QString::fromUtf8(id)); };

    store.select("c", kNone);
    store.select("a", kCommand);
    // d is outside the selection {c, a}, so the action targets d alone.
    EXPECT_EQ(ids(store.targets(clicked("d"))), std::vector<QString>{"d"}) << "a tab outside the selection";

    store.setViewMode(SidebarViewMode::domain);  // c sorts first here, a second
    store.select("d", kCommand);
    // In domain mode c comes before a, yet targets still come back in window order a, c, d.
    EXPECT_EQ(ids(store.targets(clicked("d"))), (std::vector<QString>{"a", "c", "d"})) << "window order";
    store.setViewMode(SidebarViewMode::tree);

    store.select("b", kNone);
    SafariTab stale = clicked("b");
    stale.title = QStringLiteral("as the row showed it");
    // With b as the only selected tab, the store returns the passed value unchanged, stale title
    // included, rather than looking it up again.
    EXPECT_EQ(store.targets(stale), std::vector<SafariTab>{stale}) << "a lone selection gives the value passed";

    store.select("a", kCommand);
    // Folding a hides b, so b drops out of the targets even though it is still selected.
    store.toggleCollapsed("a");  // b is folded away
    EXPECT_EQ(ids(store.targets(clicked("a"))), std::vector<QString>{"a"}) << "only one selected tab is visible";
    store.select("d", kCommand);
    EXPECT_EQ(ids(store.targets(clicked("a"))), (std::vector<QString>{"a", "d"}));

    world.browser->setWindows({window(1, {tab("a", 1, 1, true), tab("b", 1, 2, false, QStringLiteral("a")), tab("c", 1, 3)})});
    store.select("c", kCommand);
    // d is gone from the browser but not yet polled, so targets taken now still include it; after
    // the poll it is no longer offered.
    const auto targets = store.targets(clicked("a"));  // d is still listed when the click happens
    world.poll();
    EXPECT_EQ(ids(targets), (std::vector<QString>{"a", "c", "d"}));
    EXPECT_EQ(ids(store.targets(clicked("a"))), (std::vector<QString>{"a", "c"})) << "d has closed since";
}

// MARK: Display order and select-all

struct ArrangedWorld : ReadsWorld {
    // Work has sort index 1 and Home 0, so Home is listed before Work wherever groups are ordered.
    TabGroup work, home;
    // Front window 1: p (pinned), a, b nested under a, g1 (group work), c; window 2: h (group home), e.
    ArrangedWorld()
        : ReadsWorld({window(1, {at("p", 1, 1, "https://pinned.example/"), at("a", 1, 2, "https://b10.example/"),
                                 at("b", 1, 3, "https://b9.example/", QStringLiteral("a")),
                                 at("g1", 1, 4, "https://b9.example/x"), at("c", 1, 5, "file:///tmp/c")}),
                      window(2, {at("h", 2, 1, "https://home.example/"), at("e", 2, 2, "https://b9.example/e")}, false, 2)}) {
        // Lists both windows, and turns groups on before any group is made or filed.
        showAllWindows();
        store->flags().setOverride(true, FeatureFlag::tabGroups());
        work = addGroup(QStringLiteral("Work"), 1);
        home = addGroup(QStringLiteral("Home"), 0);
        changeRecord("p", [](TabRecord &r) { r.pinned = true; });
        changeRecord("g1", [&](TabRecord &r) { r.groupID = work.id; });
        changeRecord("h", [&](TabRecord &r) { r.groupID = home.id; });
        const auto now = scheduler.wallNow();
        // a and e are made 30 days old; the age arrangement below lists them at the end.
        for (const char *old : {"a", "e"}) changeRecord(old, [&](TabRecord &r) { r.createdAt = now.addDays(-30); });
    }
};

TEST(TabStoreDisplayOrder, EachArrangementListsItsRowsTopToBottom) {
    ArrangedWorld world;
    auto &store = *world.store;
    // Tree: pinned p, then the Home and Work group rows, then the rest by window; domain lists
    // b9.example (b, g1, e) before b10.example (a), so numbers in hosts compare by value, and c's
    // file URL comes last; group mode: Home, Work, then the ungrouped tabs in window order.
    const std::vector<std::pair<SidebarViewMode, std::vector<QString>>> cases = {
        {SidebarViewMode::tree, {"p", "h", "g1", "a", "b", "c", "e"}},
        {SidebarViewMode::age, {"p", "b", "g1", "c", "h", "a", "e"}},
        {SidebarViewMode::domain, {"b", "g1", "e", "a", "h", "p", "c"}},
        {SidebarViewMode::group, {"h", "g1", "p", "a", "b", "c", "e"}},
    };
    for (const auto &[mode, expected] : cases) {
        store.setViewMode(mode);
        EXPECT_EQ(store.displayOrder(), expected) << toString(mode).toStdString();
        // selectAll takes every listed row and puts the anchor on the top one.
        store.selectAll();
        EXPECT_EQ(store.selection().ids, SharedTextSet(expected.begin(), expected.end())) << toString(mode).toStdString();
        EXPECT_EQ(store.selection().anchor, expected.front()) << toString(mode).toStdString();
    }
}

TEST(TabStoreDisplayOrder, FoldedRowsAreLeftOutAndCollapsedWindowsAreNot) {
    ArrangedWorld world;
    auto &store = *world.store;
    // Folding a hides b, and the collapsed Home group hides h, but e stays listed although window
    // 2 is collapsed.
    store.toggleCollapsed("a");
    store.toggleWindowCollapsed(2);
    world.store->updateBook([&](TabRecordBook &book) { book.setGroupCollapsed(true, world.home.id); });
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"p", "g1", "a", "c", "e"}));

    store.setViewMode(SidebarViewMode::group);
    // The group arrangement lists all 7 rows despite the folds above.
    EXPECT_EQ(store.displayOrder().size(), 7u) << "the flat arrangements fold nothing";
}

TEST(TabStoreDisplayOrder, FeaturesShapeOnlyTheTree) {
    ArrangedWorld world;
    auto &store = *world.store;
    // With both features off, the tree is plain window order, and the layout has no group or
    // pinned sections, yet the group view still keeps its three sections.
    store.flags().setOverride(false, FeatureFlag::tabGroups());
    store.flags().setOverride(false, FeatureFlag::pinnedTabs());
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"p", "a", "b", "g1", "c", "h", "e"}));
    EXPECT_TRUE(store.layout().groups.empty());
    EXPECT_TRUE(store.layout().pinned.empty());
    store.setViewMode(SidebarViewMode::group);
    EXPECT_EQ(store.modeSections().size(), 3u) << "Home, Work and Ungrouped, whatever the feature";
}

TEST(TabStoreDisplayOrder, TheActiveWindowScopeListsTheFrontWindowEverywhere) {
    ArrangedWorld world;
    auto &store = *world.store;
    // Changed through the defaults alone, with no call on the store; window 2's tabs, h and e,
    // drop out of every arrangement.
    world.defaults.setString(kSidebarWindowScopeKey, QStringLiteral("activeWindow"));
    const auto layout = store.layout();
    EXPECT_EQ(layout.groups.size(), 2u);
    EXPECT_TRUE(layout.groups[0].tabs.empty()) << "Home's tab is in the other window";
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"p", "g1", "a", "b", "c"}));
    store.setViewMode(SidebarViewMode::domain);
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"b", "g1", "a", "p", "c"}));
}

TEST(TabStoreDisplayOrder, EveryReadSeesTheRecordsAsTheyAreNow) {
    ArrangedWorld world;
    auto &store = *world.store;
    EXPECT_EQ(store.displayOrder().front(), QStringLiteral("p"));
    // Record edits show up on the next read with no poll: c moves to the pinned top and p returns
    // to its place in the tree.
    world.changeRecord("c", [](TabRecord &r) { r.pinned = true; });
    world.changeRecord("p", [](TabRecord &r) { r.pinned = false; });
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"c", "h", "g1", "p", "a", "b", "e"}));

    store.setViewMode(SidebarViewMode::age);
    // Making c 40 days old moves it from among the newer tabs to among the old ones, between a and
    // e.
    world.changeRecord("c", [&](TabRecord &r) { r.createdAt = world.scheduler.wallNow().addDays(-40); });
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"p", "b", "g1", "h", "a", "c", "e"}));

    // The browser restarts: the same pages come back under new session ids and keep their records.
    auto windows = world.browser->windows();
    for (auto &w : windows)
        for (auto &t : w.tabs) {
            t.id += QStringLiteral("2");
            if (t.parentID) *t.parentID += QStringLiteral("2");
        }
    // Polling an empty browser first makes every tab vanish; the suffixed ids then come back as
    // new tabs, and pinned c2 still leads, so the records followed the pages.
    world.browser->setWindows({});
    world.poll();
    world.browser->setWindows(windows);
    world.poll();
    store.setViewMode(SidebarViewMode::tree);
    EXPECT_EQ(store.displayOrder(), (std::vector<QString>{"c2", "h2", "g12", "p2", "a2", "b2", "e2"}));
}

TEST(TabStoreDisplayOrder, SelectAllWritesOnlyAChange) {
    ReadsWorld world(oneWindow());
    auto &store = *world.store;
    store.clearSelection();
    QSignalSpy spy(&store, &TabStore::selectionChanged);
    store.selectAll();
    // The second selectAll changes nothing, so only one signal fires.
    store.selectAll();
    EXPECT_EQ(spy.count(), 1);
    store.setSearchQuery("c");
    store.selectAll();
    // The search for "c" does not shrink select-all; with no windows left, it yields an empty
    // selection.
    EXPECT_EQ(store.selection().ids.size(), 4) << "the search does not narrow select-all";

    world.browser->setWindows({});
    world.poll();
    store.selectAll();
    EXPECT_EQ(store.selection(), TabSelection{});
}

// MARK: Headings, groups and records

TEST(TabStoreHeadings, WindowHeadingsFollowTheScope) {
    ReadsWorld world({window(1, {tab("a", 1, 1, true), tab("b", 1, 2)}), window(2, {tab("c", 2, 1)}, false, 2)});
    auto &store = *world.store;
    // Window headings are expected here with two windows and only one of them listed.
    EXPECT_TRUE(store.windowSections()) << "one listed window of two";
    world.showAllWindows();
    EXPECT_TRUE(store.windowSections());
    world.changeRecord("c", [](TabRecord &r) { r.pinned = true; });
    // Pinning c empties window 2's section, leaving a single window, so no headings are shown.
    EXPECT_FALSE(store.windowSections()) << "the second window's only tab went to the pinned section";
    world.browser->setWindows({window(1, {tab("a", 1, 1, true)})});
    world.poll();
    world.defaults.setString(kSidebarWindowScopeKey, QStringLiteral("activeWindow"));
    EXPECT_FALSE(store.windowSections());
}

TEST(TabStoreRecords, RecordsGroupsAndGroupNamesByTab) {
    ReadsWorld world(oneWindow());
    auto &store = *world.store;
    ASSERT_NE(store.record("a"), nullptr);
    // record looks up by session tab id and gives nullptr for an unknown one.
    EXPECT_EQ(store.record("a")->sessionTabID, QStringLiteral("a"));
    EXPECT_EQ(store.record("nope"), nullptr);
    // Tabs without a record, like x, are skipped, and the rest keep the order passed: d before a.
    EXPECT_EQ(store.recordIDs({world.shown("d"), tab("x", 1, 9), world.shown("a")}),
              (std::vector<OndrakeID>{store.ondrakeIDs().value("d"), store.ondrakeIDs().value("a")}));

    const auto later = world.addGroup(QStringLiteral("Later"), 3);
    const auto tieB = world.addGroup(QStringLiteral("Tie"), 1);
    const auto tieA = world.addGroup(QStringLiteral("Tie too"), 1);
    // Both Tie groups have sort index 1, so the smaller id must come first on every read.
    const auto first = tieA.id < tieB.id ? tieA.id : tieB.id;
    const auto sorted = store.sortedGroups();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id, first) << "equal sort indices fall back to identity, the same on every read";
    EXPECT_EQ(sorted[2].id, later.id);

    world.changeRecord("b", [&](TabRecord &r) { r.groupID = later.id; });
    // A default group id names no group, so the tab shows no group name, just like d, which has
    // none, and an unknown tab.
    world.changeRecord("c", [&](TabRecord &r) { r.groupID = TabGroupID(); });
    EXPECT_EQ(store.groupName("b"), QStringLiteral("Later"));
    EXPECT_EQ(store.groupName("c"), std::nullopt) << "a group that is gone";
    EXPECT_EQ(store.groupName("d"), std::nullopt);
    EXPECT_EQ(store.groupName("nope"), std::nullopt);
}

// MARK: Collapsing, compact mode, scroll target

TEST(TabStoreCollapsing, TogglesAddAndRemoveTheirKeyOnly) {
    ReadsWorld world(oneWindow());
    auto &store = *world.store;
    store.toggleWindowCollapsed(7);
    EXPECT_TRUE(store.isWindowCollapsed(7));
    EXPECT_FALSE(store.isWindowCollapsed(70));
    store.toggleWindowCollapsed(-3);
    // The keys are "window-" plus the id, so -3 gives "window--3"; toggling 7 again removes only
    // its own key.
    EXPECT_EQ(store.collapsedWindowIDs(), set({"window-7", "window--3"}));
    store.toggleWindowCollapsed(7);
    EXPECT_FALSE(store.isWindowCollapsed(7));

    QSignalSpy spy(&store, &TabStore::collapsedTabIDsChanged);
    store.toggleCollapsed("a");
    EXPECT_EQ(store.collapsedTabIDs(), set({"a"}));
    store.toggleCollapsed("a");
    EXPECT_TRUE(store.collapsedTabIDs().empty());
    // Each toggle of a, on and off, emits once.
    EXPECT_EQ(spy.count(), 2);
}

TEST(TabStoreCompact, WritesTheDefaultOnlyOnAChange) {
    ReadsWorld world(oneWindow());
    auto &store = *world.store;
    QSignalSpy defaultsSpy(&world.defaults, &UserDefaults::didChange);
    // Compact starts off, so setting false writes nothing; only the real change to true writes,
    // once.
    store.setCompact(false);
    EXPECT_EQ(defaultsSpy.count(), 0);
    store.setCompact(true);
    EXPECT_TRUE(store.isCompact());
    EXPECT_TRUE(world.defaults.boolForKey(TabStore::kCompactKey));
    EXPECT_EQ(defaultsSpy.count(), 1);
    store.setCompact(true);
    EXPECT_EQ(defaultsSpy.count(), 1);
}

TEST(TabStoreScrollTarget, ClearedOnlyForTheTabItNames) {
    ReadsWorld world(oneWindow());
    auto &store = *world.store;
    world.browser->setWindows({window(1, {tab("a", 1, 1), tab("b", 1, 2), tab("c", 1, 3), tab("d", 1, 4),
                                          tab("n", 1, 5, true)})});
    world.poll();
    // n is new and active, so after the poll the store aims the scroll at it.
    ASSERT_EQ(store.newTabScrollTargetID(), QStringLiteral("n"));
    // Clearing for another id leaves the target; only clearing for n itself removes it.
    store.clearNewTabScrollTarget("a");
    EXPECT_EQ(store.newTabScrollTargetID(), QStringLiteral("n"));
    store.clearNewTabScrollTarget("n");
    EXPECT_EQ(store.newTabScrollTargetID(), std::nullopt);
}

// MARK: Activation and new tabs

TEST(TabStoreActivation, ActivatesThroughTheBrowserAndReportsItsErrors) {
    ReadsWorld world({window(1, {tab("a", 1, 1, true), tab("b", 1, 2)})});
    auto &store = *world.store;
    // performReportingErrors passes a success through as applied.
    const auto outcome = runToCompletion(world.scheduler, store.performReportingErrors(store.activate(world.shown("b"))));
    EXPECT_EQ(outcome, CommandOutcome::applied());
    EXPECT_TRUE(world.browser->windows()[0].tabs[1].isActive);

    // An activation of a tab the browser doesn't have yields nullopt but leaves the state ready.
    const auto gone = runToCompletion(world.scheduler, store.performReportingErrors(store.activate(tab("x", 1, 3))));
    EXPECT_EQ(gone, std::nullopt);
    EXPECT_EQ(store.state(), SidebarState::ready()) << "a stale target is only logged";

    // The unreachable co_return makes the lambda a coroutine, so the exception is thrown inside
    // the task and reaches performReportingErrors.
    const auto failing = [&]() -> QCoro::Task<CommandOutcome> {
        throw std::runtime_error("the script stopped");
        co_return CommandOutcome::applied();
    };
    EXPECT_EQ(runToCompletion(world.scheduler, store.performReportingErrors(failing())), std::nullopt);
    EXPECT_EQ(store.state(), SidebarState::failed("the script stopped"));
}

TEST(TabStoreActivation, WithoutTheCapabilityNothingIsAsked) {
    // With these bits removed from the capability mask, the store reports activate and open as
    // unavailable and never calls the browser.
    ReadsWorld world({window(1, {tab("a", 1, 1, true), tab("b", 1, 2)})}, BrowserCapabilities(0x2C3E3 & ~0x120));
    auto &store = *world.store;
    EXPECT_EQ(runToCompletion(world.scheduler, store.activate(world.shown("b"))),
              CommandOutcome::unavailable(BrowserCapabilities::activate));
    EXPECT_FALSE(world.browser->windows()[0].tabs[1].isActive);
    EXPECT_EQ(runToCompletion(world.scheduler, store.openNewTab(1)), CommandOutcome::unavailable(BrowserCapabilities::open));
    EXPECT_TRUE(world.browser->openedURLs().empty());
}

TEST(TabStoreNewTab, OpensFavoritesInTheFrontWindow) {
    // The third window argument marks the front window; window 2 is front, so new tabs go there.
    ReadsWorld world({window(1, {tab("a", 1, 1, true)}, false, 1), window(2, {tab("b", 2, 1, true)}, true, 2)});
    auto &store = *world.store;
    ASSERT_TRUE(store.newTabWindow());
    EXPECT_EQ(store.newTabWindow()->safariID, 2);
    EXPECT_EQ(runToCompletion(world.scheduler, store.openNewTab(2)), CommandOutcome::applied());
    EXPECT_EQ(world.browser->openedURLs(), std::vector<std::optional<QUrl>>{QUrl("favorites://")});
    EXPECT_EQ(world.browser->windows()[1].tabs.size(), 2u);

    world.browser->setWindows({window(1, {tab("a", 1, 1, true)}, false), window(2, {tab("b", 2, 1, true)}, false, 2)});
    world.poll();
    // With no window in front, the first window is used; with no windows at all there is nowhere
    // to open.
    EXPECT_EQ(store.newTabWindow()->safariID, 1) << "no front window: the first";
    world.browser->setWindows({});
    world.poll();
    EXPECT_EQ(store.newTabWindow(), std::nullopt);
}

TEST(SidebarModifiersTest, QtFlagsMapToTheSidebarKeys) {
    // ControlModifier stands for Command, as Qt does on macOS, MetaModifier for Control and
    // AltModifier for Option; keypad and group-switch bits are dropped.
    const std::vector<std::pair<Qt::KeyboardModifiers, SidebarModifiers>> cases = {
        {Qt::NoModifier, kNone},
        {Qt::ControlModifier, kCommand},
        {Qt::ShiftModifier, kShift},
        {Qt::AltModifier, SidebarModifiers::option()},
        {Qt::MetaModifier, SidebarModifiers::control()},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier, kCommand | kShift},
    };
    for (const auto &[qt, expected] : cases) EXPECT_EQ(SidebarModifiers::fromQt(qt), expected) << qt.toInt();
}

}  // namespace
}  // namespace ondrake
