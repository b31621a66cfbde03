/*
 * Tests the tab store's user actions against a scripted browser and clock: pinning, muting, marks,
 * locks, groups, drags, closing, reopening and read later. The Actions fixture fills the fake
 * browser with two windows, builds the store, refreshes it once, and provides helpers to find the
 * rows the store shows, edit records through the store's updateBook, switch the groups flag and
 * command-click a selection. Store commands that return QCoro tasks are driven to the end on the
 * world's scheduler through run. Table tests build a fresh Actions for each case and announce
 * "before" first. That way, checking lastActionSummary afterwards shows whether an action replaced
 * the line, cleared it or left it alone.
 */
#include "StoreTestSupport.h"

namespace ondrake {
namespace {

using test::tab;
using test::window;
using Text = TabStore::OptionalText;

const BrowserCapabilities kSafari{0x2C3E3};

// A store over a browser the test holds. Window 1: a > b, then c and d; window 2 behind: e.
struct Actions {
    // The fake browser and scheduler; whatever is in world.browser.windows is what the store picks
    // up on a refresh.
    test::StoreWorld world;
    std::unique_ptr<TabStore> store;

    // The windows must be set before makeStore and refresh, or the store would start with no rows;
    // the fifth tab argument is the parent id, so b is nested under a.
    Actions() {
        world.browser.windows = {window(1, {tab("a", 1, 1, true), tab("b", 1, 2, false, QStringLiteral("a")),
                                            tab("c", 1, 3), tab("d", 1, 4)}),
                                 window(2, {tab("e", 2, 1, true)}, false, 2)};
        store = world.makeStore();
        world.refresh(*store);
    }
    template<typename T = void>
    T run(QCoro::Task<T> task) { return runToCompletion(world.scheduler, std::move(task)); }
    // Searches what the store currently displays, not the browser, so the returned tab is as the
    // rows show it; a mistyped id throws instead of letting a test pass on nothing.
    const SafariTab &shown(const char *id) const {
        for (const auto &w : store->windows())
            for (const auto &t : w.tabs)
                if (t.id == QString::fromUtf8(id)) return t;
        throw std::logic_error(std::string("no tab ") + id);
    }
    // Keeps the order of the ids given, which is the order the action receives its targets in.
    std::vector<SafariTab> shownTabs(std::initializer_list<const char *> ids) const {
        std::vector<SafariTab> list;
        for (const auto *id : ids) list.push_back(shown(id));
        return list;
    }
    // Dereferences without a check, so only ids the store has a record for may be passed.
    const TabRecord &record(const char *id) const { return *store->record(QString::fromUtf8(id)); }
    // Maps the session tab id to the store's record id and edits through updateBook, the store's
    // own write path, so the store treats the edit like any other change.
    void change(const char *id, const std::function<void(TabRecord &)> &edit) {
        const auto rid = store->ondrakeIDs().value(QString::fromUtf8(id));
        store->updateBook([&](TabRecordBook &book) { edit(book.records.at(rid)); });
    }
    // Passes a single override to replaceOverrides; groupsOn(false) is how a test switches groups
    // back off.
    void groupsOn(bool on = true) { store->flags().replaceOverrides({{FeatureFlag::tabGroups().key, on}}); }
    // Clears first and then command-clicks each id, so exactly these tabs end up selected and the
    // last one becomes the anchor.
    void selectAll(std::initializer_list<const char *> ids) {
        store->clearSelection();
        for (const auto *id : ids) store->select(QString::fromUtf8(id), SidebarModifiers::command());
    }
    // Flattens the rows in window order and then tab order; tests use it to capture what the
    // sidebar showed at a given moment.
    std::vector<QString> shownIDs() const {
        std::vector<QString> ids;
        for (const auto &w : store->windows())
            for (const auto &t : w.tabs) ids.push_back(t.id);
        return ids;
    }
};

// Each TEST_F gets its own fixture, so every test starts from the same two windows and a freshly
// refreshed store.
struct ActionsTest : ::testing::Test, Actions {};

// Every line the actions can say, each in its situation.
TEST_F(ActionsTest, EachActionSaysItsOwnLine) {
    // A nullopt line means the action must clear the summary; "before" means it must leave it
    // untouched.
    struct Case {
        const char *name;
        std::function<void(Actions &)> act;
        Text line;
    };
    // Returns a factory, so the same pinning call can be reused with either value, including
    // inside the switched-off case.
    const auto pin = [](bool value) {
        return [value](Actions &t) { t.run(t.store->togglePinned(value, t.shownTabs({"c"}))); };
    };
    const std::vector<Case> cases{
        {"pinning", pin(true), QStringLiteral("Pinned in Sidebar")},
        {"unpinning", pin(false), QStringLiteral("Unpinned")},
        {"pinning switched off",
         [pin](Actions &t) {
             // Switching the pinned-tabs flag off before pinning makes the store refuse and
             // announce that, instead of pinning c.
             t.store->flags().replaceOverrides({{FeatureFlag::pinnedTabs().key, false}});
             pin(true)(t);
         },
         QStringLiteral("Pinning is switched off")},
        {"muting", [](Actions &t) { t.run(t.store->toggleMuted(true, t.shownTabs({"c"}))); },
         QStringLiteral("Safari can’t mute tabs")},
        {"muting with nested tabs", [](Actions &t) { t.run(t.store->muteSubtree(true, t.shown("a"))); },
         QStringLiteral("Safari can’t mute tabs")},
        {"a group with tabs groups off", [](Actions &t) { t.store->createGroup("Work", t.shownTabs({"c"})); },
         QStringLiteral("Tab Groups is switched off")},
        {"filing tabs groups off",
         [](Actions &t) { t.store->assignGroup(std::nullopt, t.shownTabs({"c"})); },
         QStringLiteral("Tab Groups is switched off")},
        {"a blank group name",
         [](Actions &t) {
             // Groups must be on here; otherwise the "switched off" line would win before the name
             // is checked.
             t.groupsOn();
             // A name made only of spaces, a newline and a tab is blank once trimmed, so no group
             // is made.
             t.store->createGroup(" \n\t ", t.shownTabs({"c"}));
         },
         QStringLiteral("A group needs a name")},
        {"deleting a group",
         [](Actions &t) {
             t.groupsOn();
             // A group with no tabs is still created; the dereference relies on groups being on.
             t.store->deleteGroup(*t.store->createGroup("Work", {}));
         },
         QStringLiteral("Deleted “Work” — tabs kept")},
        {"deleting a group groups off",
         [](Actions &t) {
             // The group is made while the flag is on and deleted after it is switched off, so the
             // refusal comes from deleteGroup itself.
             t.groupsOn();
             const auto group = *t.store->createGroup("Work", {});
             t.groupsOn(false);
             t.store->deleteGroup(group);
         },
         QStringLiteral("Tab Groups is switched off")},
        {"locking one", [](Actions &t) { t.store->toggleLocked(t.shown("c")); },
         QStringLiteral("Locked — won’t close from here")},
        {"locking three selected",
         [](Actions &t) {
             // Selecting a, c and d and then clicking c, which is among them, makes the lock apply
             // to all three, and the line counts 3.
             t.selectAll({"a", "c", "d"});
             t.store->toggleLocked(t.shown("c"));
         },
         QStringLiteral("Locked 3 tabs")},
        {"unlocking",
         [](Actions &t) {
             // c starts locked, so the toggle unlocks it; unlocking clears the line rather than
             // announcing anything.
             t.change("c", [](TabRecord &r) { r.locked = true; });
             t.store->toggleLocked(t.shown("c"));
         },
         std::nullopt},
        {"muting a tab without a record",
         [](Actions &t) { t.run(t.store->muteSubtree(true, tab("stray", 1, 9))); },
         QStringLiteral("before")},
    };
    // A fresh fixture per case keeps earlier cases from leaving records, flags or lines behind;
    // the "stray" case expects "before" because a tab the store has no record for causes no
    // announcement.
    for (const auto &c : cases) {
        Actions t;
        t.store->announce(QStringLiteral("before"));
        c.act(t);
        EXPECT_EQ(t.store->lastActionSummary(), c.line) << c.name;
    }
}

// Both refusals produce the same text, so the spy's single count shows that
// lastActionSummaryChanged fires only when the text actually changes.
TEST_F(ActionsTest, ARepeatedLineIsNotRewritten) {
    store->flags().replaceOverrides({{FeatureFlag::pinnedTabs().key, false}});
    QSignalSpy lines(store.get(), &TabStore::lastActionSummaryChanged);
    run(store->togglePinned(true, shownTabs({"c"})));
    run(store->togglePinned(true, shownTabs({"c"})));
    EXPECT_EQ(lines.count(), 1);
}

TEST_F(ActionsTest, MarksGoToEveryTargetWithTheClickedTabsOppositeValue) {
    // The clicked tab a is important, so the whole selection a, c, d gets the opposite value,
    // false, including c and d, which were already false.
    change("a", [](TabRecord &r) { r.important = true; });
    selectAll({"a", "c", "d"});
    store->toggleImportant(shown("a"));
    for (const auto *id : {"a", "c", "d"}) EXPECT_FALSE(record(id).important) << id;

    // b lies outside the selection, so only b is toggled; it was false, so it becomes true and c
    // is untouched.
    store->toggleImportant(shown("b"));  // not selected: alone
    EXPECT_TRUE(record("b").important);
    EXPECT_FALSE(record("c").important);

    // c is not locked, so every selected tab becomes locked; the next click on d, now locked,
    // unlocks all three.
    store->toggleLocked(shown("c"));
    for (const auto *id : {"a", "c", "d"}) EXPECT_TRUE(record(id).locked) << id;
    store->toggleLocked(shown("d"));
    for (const auto *id : {"a", "c", "d"}) EXPECT_FALSE(record(id).locked) << id;
    EXPECT_FALSE(store->lastActionSummary()) << "unlocking clears the line";

    // The clock does not move between these lines, so both timestamps must equal now exactly;
    // marking read stamps addedToReadLaterAt as well, and readLater stays false.
    const auto now = world.scheduler.wallNow();
    store->markRead(shown("b"));
    EXPECT_EQ(record("b").readAt, now) << "marked read though never on the list";
    EXPECT_EQ(record("b").addedToReadLaterAt, now);
    EXPECT_FALSE(record("b").readLater);
}

// Traces the groups: "  Work " trims to "Work" at sort index 0, Home gets 1 and Play 2.
TEST_F(ActionsTest, GroupsAreCreatedFiledRenamedAndMoved) {
    groupsOn();
    const auto first = store->createGroup("  Work ", shownTabs({"c", "d"}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("Work"));
    EXPECT_EQ(first->sortIndex, 0);
    EXPECT_EQ(record("c").groupID, first->id);
    EXPECT_EQ(record("d").groupID, first->id);
    const auto second = store->createGroup("Home", {});
    const auto third = store->createGroup("Play", {});
    EXPECT_EQ(second->sortIndex, 1);

    // A name that trims to empty is ignored; " Jobs\n" trims to "Jobs".
    store->renameGroup(first->id, "  ");
    EXPECT_EQ(store->groups().at(first->id).name, QStringLiteral("Work")) << "a blank name changes nothing";
    store->renameGroup(first->id, " Jobs\n");
    EXPECT_EQ(store->groups().at(first->id).name, QStringLiteral("Jobs"));

    const auto names = [&] {
        std::vector<QString> all;
        for (const auto &g : store->sortedGroups()) all.push_back(g.name);
        return all;
    };
    // Moving the first group up or the last one down is a no-op; moving Home (index 1) up swaps it
    // with Jobs, and the indices come back dense as 0, 1, 2.
    store->moveGroup(first->id, -1);
    store->moveGroup(third->id, +1);
    EXPECT_EQ(names(), (std::vector<QString>{"Jobs", "Home", "Play"})) << "the ends do not move";
    store->moveGroup(second->id, -1);
    EXPECT_EQ(names(), (std::vector<QString>{"Home", "Jobs", "Play"}));
    std::vector<qint64> indices;
    for (const auto &g : store->sortedGroups()) indices.push_back(g.sortIndex);
    EXPECT_EQ(indices, (std::vector<qint64>{0, 1, 2}));

    // nullopt files c out of every group; deleting the group then clears d's groupID but leaves d
    // open.
    store->assignGroup(std::nullopt, shownTabs({"c"}));
    EXPECT_FALSE(record("c").groupID);
    store->deleteGroup(store->groups().at(first->id));
    EXPECT_FALSE(record("d").groupID) << "the tab stays and leaves the group";
    EXPECT_TRUE(record("d").isOpen());
}

TEST_F(ActionsTest, ADragAsksTheBrowserAndRefreshesWhateverItSays) {
    // The values inside the move are passed through as given; only changesAnything matters for the
    // first check below.
    TabDropPlan plan{.move = SafariTabMove{1, 3, 1, 1, QStringLiteral("https://c.example/"), 4, QStringLiteral("c"), {}},
                     .insertionRow = 0, .depth = 0, .changesAnything = true, .leadingMoves = {}};
    const int before = world.browser.snapshotCount;
    // A default-built plan must cost nothing: no move request reaches the browser and no snapshot
    // is taken.
    run(store->moveTabs(TabDropPlan{}));
    EXPECT_TRUE(world.browser.moves.empty());
    EXPECT_EQ(world.browser.snapshotCount, before) << "a plan that changes nothing does nothing";

    // The fake records the move before onMove throws, so one move is logged; a tab-not-found error
    // still leads to exactly one refresh and leaves the state ready.
    world.browser.onMove = [](const SafariTabMove &) { throw SafariControllerError::tabNotFound(); };
    run(store->moveTabs(plan));
    EXPECT_EQ(world.browser.moves.size(), 1u);
    EXPECT_EQ(store->state(), SidebarState::ready()) << "a window that changed mid-drag shows no error";
    EXPECT_EQ(world.browser.snapshotCount, before + 1);

    // With no hook the fake applies the move, and the refresh that follows puts c at the top of
    // the shown rows.
    world.browser.onMove = {};
    run(store->moveTabs(plan));
    EXPECT_EQ(shownIDs().front(), QStringLiteral("c")) << "the rows show the browser's new order";

    // The move and the snapshot after it both fail with the same message, so the failed state
    // carries "stuck" whichever error it reports.
    world.browser.onMove = [](const SafariTabMove &) { throw SafariControllerError::automationFailure("stuck"); };
    world.browser.snapshotErrors.push_back(std::make_exception_ptr(SafariControllerError::automationFailure("stuck")));
    run(store->moveTabs(plan));
    EXPECT_EQ(store->state(), SidebarState::failed("stuck"));
}

// closeSummary counts locked and pinned tabs together as kept: {0,1,1} keeps 2 ("Kept 2 protected
// tabs"), {1,0,3} gives "Closed 1, kept 3", and a single close with nothing kept says nothing.
TEST(TabStoreSummaries, CloseAndLockSummariesReadAsTheUserSeesThem) {
    struct Case {
        int closed, locked, pinned;
        Text line;
    };
    const std::vector<Case> closes{
        {0, 0, 0, std::nullopt},
        {0, 1, 0, QStringLiteral("Kept 1 protected tab")},
        {0, 1, 1, QStringLiteral("Kept 2 protected tabs")},
        {1, 0, 0, std::nullopt},
        {2, 0, 0, QStringLiteral("Closed 2 tabs")},
        {1000, 0, 0, QStringLiteral("Closed 1000 tabs")},
        {2, 1, 0, QStringLiteral("Closed 2, kept 1")},
        {1, 0, 3, QStringLiteral("Closed 1, kept 3")},
    };
    for (const auto &c : closes)
        EXPECT_EQ(TabStore::closeSummary({c.closed, c.locked, c.pinned, std::nullopt}), c.line)
            << c.closed << "/" << c.locked << "/" << c.pinned;
    // Locking 0 or 1 tab gives the single-tab text, 2 gives a count, and unlocking gives no line
    // whatever the count.
    EXPECT_EQ(TabStore::lockSummary(true, 0), QStringLiteral("Locked — won’t close from here"));
    EXPECT_EQ(TabStore::lockSummary(true, 1), QStringLiteral("Locked — won’t close from here"));
    EXPECT_EQ(TabStore::lockSummary(true, 2), QStringLiteral("Locked 2 tabs"));
    EXPECT_EQ(TabStore::lockSummary(false, 5), std::nullopt);
}

// MARK: Closing

TEST_F(ActionsTest, ClosingTakesTheRowsAwayAtOnceAndSaysWhatWasKept) {
    // shownWhileClosing and parentOfBWhileClosing capture the rows as they stood while the browser
    // was still handling the close, which proves they were removed before it answered.
    struct Case {
        const char *name;
        std::vector<const char *> asked;
        ParentCloseBehavior behavior;
        std::vector<const char *> locked;
        std::vector<QString> shownWhileClosing;
        std::optional<QString> parentOfBWhileClosing;
        Text line;
    };
    using B = ParentCloseBehavior;
    // With parentOnly, closing a leaves b shown at the top level (parent nullopt); with
    // parentAndDescendants, b closes too, so 2 tabs are reported; the locked b in "two and one
    // locked" stays, giving "Closed 2, kept 1".
    const std::vector<Case> cases{
        {"one tab", {"c"}, B::parentOnly, {}, {"a", "b", "d", "e"}, "a", std::nullopt},
        {"two tabs", {"c", "d"}, B::parentOnly, {}, {"a", "b", "e"}, "a", QStringLiteral("Closed 2 tabs")},
        {"a parent alone", {"a"}, B::parentOnly, {}, {"b", "c", "d", "e"}, std::nullopt, std::nullopt},
        {"a parent and its nested tab", {"a"}, B::parentAndDescendants, {}, {"c", "d", "e"}, std::nullopt,
         QStringLiteral("Closed 2 tabs")},
        {"two and one locked", {"c", "d", "b"}, B::parentOnly, {"b"}, {"a", "b", "e"}, "a",
         QStringLiteral("Closed 2, kept 1")},
        {"the only tab of a window", {"e"}, B::parentOnly, {}, {"a", "b", "c", "d"}, "a", std::nullopt},
        {"the last tab of a window", {"d"}, B::parentOnly, {}, {"a", "b", "c", "e"}, "a", std::nullopt},
    };
    for (const auto &c : cases) {
        Actions t;
        // The behavior is set before anything is locked or closed, since closeTabs reads it when
        // deciding which nested tabs to take along.
        t.store->setParentCloseBehavior(c.behavior);
        for (const auto *id : c.locked) t.change(id, [](TabRecord &r) { r.locked = true; });
        std::vector<QString> shownWhileClosing;
        std::optional<QString> parentOfB;
        // Runs when the store asks the fake browser to close; it snapshots the rows at that
        // instant, then removes the tabs from the fake so the next poll agrees with the rows.
        t.world.browser.onClose = [&](const std::vector<SafariTab> &closing) {
            shownWhileClosing = t.shownIDs();
            for (const auto &w : t.store->windows())
                for (const auto &tb : w.tabs)
                    if (tb.id == QStringLiteral("b")) parentOfB = tb.parentID;
            t.world.browser.removeTabs(closing);
        };
        std::vector<SafariTab> asked;
        // The store's record ids are taken before closing, because the session ids no longer lead
        // to the records once the tabs are gone.
        std::map<QString, OndrakeID> records;
        for (const auto *id : c.asked) {
            asked.push_back(t.shown(id));
            records.emplace(QString::fromUtf8(id), t.store->ondrakeIDs().value(QString::fromUtf8(id)));
        }
        // Announcing first shows that even a single close with nothing to report clears the old
        // line.
        t.store->announce(QStringLiteral("before"));
        t.run(t.store->closeTabs(asked));
        // The next poll shows what the rows already showed; it still tells of the closes.
        for (const auto &[id, record] : records)
            EXPECT_EQ(t.store->records().at(record).isOpen(), std::ranges::count(c.shownWhileClosing, id) == 1) << c.name << " " << id.toStdString();
        // Every case, including the one that keeps a locked tab, must push exactly one batch onto
        // the recently closed stack.
        EXPECT_EQ(shownWhileClosing, c.shownWhileClosing) << c.name;
        EXPECT_EQ(parentOfB, c.parentOfBWhileClosing) << c.name;
        EXPECT_EQ(t.store->lastActionSummary(), c.line) << c.name;
        EXPECT_EQ(t.store->recentlyClosed().batches.size(), 1u) << c.name;
    }
}

// Chain r > a > b > g, with x also under a; closing a and b lifts both g and x to r, the nearest
// ancestor that stays.
TEST_F(ActionsTest, NestedTabsOfClosedTabsMoveUpToTheNearestParentThatStays) {
    world.browser.windows = {window(1, {tab("r", 1, 1), tab("a", 1, 2, false, QStringLiteral("r")),
                                        tab("b", 1, 3, false, QStringLiteral("a")), tab("g", 1, 4, false, QStringLiteral("b")),
                                        tab("x", 1, 5, false, QStringLiteral("a"))})};
    // The browser's windows are replaced after the fixture has refreshed, so a second refresh is
    // needed before the store shows r's tree.
    world.refresh(*store);
    std::map<QString, std::optional<QString>> parents;
    world.browser.onClose = [&](const std::vector<SafariTab> &closing) {
        for (const auto &t : store->windows()[0].tabs) parents[t.id] = t.parentID;
        world.browser.removeTabs(closing);
    };
    run(store->closeTabs(shownTabs({"a", "b"})));
    EXPECT_EQ(parents, (std::map<QString, std::optional<QString>>{{"r", std::nullopt}, {"g", "r"}, {"x", "r"}}));
}

// When every asked tab is locked, the browser is never asked, the rows are unchanged and the line
// explains why.
TEST_F(ActionsTest, ClosingOnlyLockedTabsLeavesEverythingAsItWas) {
    change("c", [](TabRecord &r) { r.locked = true; });
    const auto windows = store->windows();
    run(store->closeTabs(shownTabs({"c"})));
    EXPECT_EQ(store->lastActionSummary(), QStringLiteral("Locked — not closed"));
    EXPECT_EQ(store->windows(), windows);
    EXPECT_TRUE(world.browser.closeRequests.empty());

    // An empty request says nothing, so the earlier line is still there.
    run(store->closeTabs({}));
    EXPECT_EQ(store->lastActionSummary(), QStringLiteral("Locked — not closed")) << "nothing asked, nothing said";
}

// A close the browser rejects restores the rows exactly, records no batch and sets no summary.
TEST_F(ActionsTest, AFailedCloseBringsTheRowsBack) {
    world.browser.onClose = [](const auto &) { throw SafariControllerError::automationFailure("busy"); };
    const auto windows = store->windows();
    run(store->closeTabs(shownTabs({"c", "d"})));
    EXPECT_EQ(store->windows(), windows);
    EXPECT_TRUE(store->recentlyClosed().batches.empty());
    EXPECT_FALSE(store->lastActionSummary());
}

// MARK: History and read later

TEST_F(ActionsTest, ReopeningSaysHowManyTheBatchHeld) {
    // With an empty history, reopening only announces.
    run(store->reopenLastClosed());
    EXPECT_EQ(store->lastActionSummary(), QStringLiteral("Nothing to reopen"));

    run(store->closeTabs(shownTabs({"c"})));
    // Taking the count after the close shows the reopen itself triggers a refresh.
    const int snapshots = world.browser.snapshotCount;
    run(store->reopenLastClosed());
    EXPECT_EQ(store->lastActionSummary(), QStringLiteral("Reopened"));
    EXPECT_TRUE(store->recentlyClosed().batches.empty());
    EXPECT_GT(world.browser.snapshotCount, snapshots) << "a reopen refreshes";

    run(store->closeTabs(shownTabs({"a", "b", "d"})));
    int opens = 0;
    world.browser.onOpen = [&](const auto &request) {
        // Only the second open request fails; the line still reports the 3 tabs the batch held,
        // not the 2 that opened.
        if (++opens == 2) throw SafariControllerError::automationFailure("busy");
        world.browser.openNow(request);
    };
    run(store->reopenLastClosed());
    EXPECT_EQ(store->lastActionSummary(), QStringLiteral("Reopened 3 tabs")) << "the batch's count, not the opened";
}

TEST_F(ActionsTest, AFailedReopenPutsTheBatchBackAsTheNewest) {
    // 25 one-tab batches, each with its own URL, so each batch differs from the others and can be
    // compared by value.
    ClosedTabStack history;
    for (int i = 0; i < 25; ++i)
        history.batches.push_back(ClosedTabBatch{.tabs = {ClosedTab{.url = QStringLiteral("https://h%1.example/").arg(i)}}});
    store->setRecentlyClosed(history);
    const auto middle = history.batches[10];
    // Every open fails, so both reopen attempts below fail.
    world.browser.onOpen = [](const auto &) { throw SafariControllerError::safariNotRunning(); };

    // Reopening the batch at position 10 fails, and that batch is moved to the back as the newest
    // while the count stays 25.
    run(store->reopen(middle));
    EXPECT_EQ(store->lastActionSummary(), QStringLiteral("Couldn’t reopen"));
    ASSERT_EQ(store->recentlyClosed().batches.size(), 25u);
    EXPECT_EQ(store->recentlyClosed().batches.back(), middle);

    // reopenLastClosed takes that newest batch, fails again and puts it back at the end; the
    // oldest batch stays first.
    run(store->reopenLastClosed());
    EXPECT_EQ(store->recentlyClosed().batches.back(), middle) << "and again";
    EXPECT_EQ(store->recentlyClosed().batches.front(), history.batches.front());
}

TEST_F(ActionsTest, ReadLaterItemsOpenInTheFrontWindowAndSaySo) {
    struct Case {
        const char *name;
        bool markRead;
        bool fails;
        bool frontWindow;
        Text line;
    };
    const std::vector<Case> cases{
        {"opened", false, false, true, QStringLiteral("Opened from Read Later")},
        {"opened and marked read", true, false, true, QStringLiteral("Opened and marked read")},
        {"the browser fails", true, true, true, QStringLiteral("Couldn’t open Read Later item")},
        {"no front window", false, false, false, QStringLiteral("Opened from Read Later")},
    };
    for (const auto &c : cases) {
        Actions t;
        // Marking window 1 as not frontmost only reaches the store after a refresh; the open
        // request then names no window.
        if (!c.frontWindow) {
            t.world.browser.windows[0].isFrontmost = false;
            t.world.refresh(*t.store);
        }
        // The record id is read before c is marked read-later, and it is the key used both to open
        // the item and to check it afterwards.
        const auto id = t.store->ondrakeIDs().value(QStringLiteral("c"));
        t.change("c", [](TabRecord &r) { r.readLater = true; });
        if (c.fails) t.world.browser.onOpen = [](const auto &) { throw SafariControllerError::windowNotFound(); };
        t.run(t.store->openReadLater(id, c.markRead));
        EXPECT_EQ(t.store->lastActionSummary(), c.line) << c.name;
        ASSERT_EQ(t.world.browser.openRequests.size(), 1u) << c.name;
        EXPECT_EQ(t.world.browser.openRequests[0].windowID, c.frontWindow ? std::optional<std::int64_t>(1) : std::nullopt)
            << c.name;
        // readLater is cleared only when marking read was asked for and the open worked; a failed
        // open keeps the item on the list.
        EXPECT_EQ(t.store->records().at(id).readLater, !(c.markRead && !c.fails)) << c.name;
    }
}

TEST_F(ActionsTest, MarkingReadAndTheCloseBehaviourChangeOnlyWhatDiffers) {
    const auto id = store->ondrakeIDs().value(QStringLiteral("c"));
    change("c", [](TabRecord &r) { r.readLater = true; });
    // Advancing the clock first makes readAt equal the moved wall time, not the time the fixture
    // was built.
    world.scheduler.advance(Seconds(3));
    store->markReadLaterItemRead(id);
    EXPECT_FALSE(store->records().at(id).readLater);
    EXPECT_EQ(store->records().at(id).readAt, world.scheduler.wallNow());
    world.scheduler.advance(Seconds(3));

    // A default record id matches no record, and setting the behavior it already has is a no-op;
    // after the second three-second advance the test expects no pending save at all.
    store->markReadLaterItemRead(OndrakeID());
    store->setParentCloseBehavior(store->settings().parentCloseBehavior);
    EXPECT_FALSE(store->hasPendingSave()) << "nothing changed, nothing to save";
    // A real change of the behavior is stored and schedules a save.
    store->setParentCloseBehavior(ParentCloseBehavior::parentAndDescendants);
    EXPECT_EQ(store->settings().parentCloseBehavior, ParentCloseBehavior::parentAndDescendants);
    EXPECT_TRUE(store->hasPendingSave());
}

}  // namespace
}  // namespace ondrake
