/*
 * GoogleTest cases for the sidebar's presentation logic, with no widgets built. They cover header
 * counts and labels, the arrange menu, which content kind is shown, state messages, the
 * group-naming prompt, search key mapping and palette result titles. Each test calls static
 * functions or value constructors directly and compares the returned values or optionals with
 * literals. Most tests walk a vector of cases and stream the case's name or key into the failure
 * message, so a failing row can be told apart. The makeTab helper builds minimal tabs in which
 * only the id, title and URL vary.
 */
#include "Ondrake/Sidebar/CommandPaletteView.h"
#include "Ondrake/Sidebar/GroupPrompt.h"
#include "Ondrake/Sidebar/SearchKey.h"
#include "Ondrake/Sidebar/SidebarHeaderModel.h"
#include "Ondrake/Sidebar/SidebarMessage.h"

#include "Browser/BrowserURL.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace ondrake;

namespace {

// Builds a tab whose other positional fields are fixed at 1, 1, false and nullopt, so tests vary
// only id, title and URL. An omitted URL stays nullopt, which the palette test relies on for its
// no-URL case.
SafariTab makeTab(const QString &id, const QString &title = {}, std::optional<QUrl> url = std::nullopt) {
    return SafariTab{id, 1, 1, title, std::move(url), false, std::nullopt};
}

using Count = SidebarHeaderModel::Count;
using Tone = SidebarHeaderModel::Tone;

// toolbarCount prefers a selection of two or more over everything else, readiness included.
// Otherwise it shows the visible count when ready and non-zero. For example, 2 of 5 gives "2
// selected" in the accent tone, 1 of 5 gives the muted "5", and 3 while not ready still gives "3
// selected". compactCount shows only the visible count, and only when ready and non-zero.
TEST(SidebarHeaderModel, CountsShowTheSelectionFromTwoElseTheVisibleTabsWhenReady) {
    struct Case {
        const char *name;
        int selected;
        bool ready;
        int visible;
        // nullopt here and in rail means no count is expected at all, as for zero visible tabs or
        // a store that is not ready.
        std::optional<Count> toolbar;
        std::optional<QString> rail;
    };
    const std::vector<Case> cases = {
        {"one selected shows the tab count", 1, true, 5, Count{QStringLiteral("5"), Tone::muted}, QStringLiteral("5")},
        {"two selected", 2, true, 5, Count{QStringLiteral("2 selected"), Tone::accent}, QStringLiteral("5")},
        {"selection outranks not ready", 3, false, 5, Count{QStringLiteral("3 selected"), Tone::accent}, std::nullopt},
        {"ready without tabs", 0, true, 0, std::nullopt, std::nullopt},
        {"not ready", 0, false, 7, std::nullopt, std::nullopt},
        {"nothing selected", 0, true, 12, Count{QStringLiteral("12"), Tone::muted}, QStringLiteral("12")},
    };
    // The rail function gets only readiness and the visible count, so the selected column affects
    // the toolbar expectation alone.
    for (const auto &c : cases) {
        EXPECT_EQ(SidebarHeaderModel::toolbarCount(c.selected, c.ready, c.visible), c.toolbar) << c.name;
        EXPECT_EQ(SidebarHeaderModel::compactCount(c.ready, c.visible), c.rail) << c.name;
    }
}

// Sums tab counts across every window passed: 2 + 1 gives 3, and an empty list gives 0.
TEST(SidebarHeaderModel, VisibleCountSumsTheListedWindows) {
    const SafariWindow one{1, 1, true, {makeTab(QStringLiteral("a")), makeTab(QStringLiteral("b"))}, {}};
    const SafariWindow two{2, 2, false, {makeTab(QStringLiteral("c"))}, {}};
    EXPECT_EQ(SidebarHeaderModel::visibleTabCount({}), 0);
    EXPECT_EQ(SidebarHeaderModel::visibleTabCount({one, two}), 3);
}

// The status text passes through only outside the compact rail. The rail, or absent text, gives
// nullopt.
TEST(SidebarHeaderModel, StatusLineOnlyOutsideTheRail) {
    EXPECT_EQ(SidebarHeaderModel::statusLine(false, QStringLiteral("Pinned in Sidebar")), QStringLiteral("Pinned in Sidebar"));
    EXPECT_EQ(SidebarHeaderModel::statusLine(true, QStringLiteral("Pinned in Sidebar")), std::nullopt);
    EXPECT_EQ(SidebarHeaderModel::statusLine(false, std::nullopt), std::nullopt);
}

// The window label is attached only when there are two or more windows. With one window the help
// is the bare "New Tab" and the label is nullopt.
TEST(SidebarHeaderModel, NewTabNamesTheWindowOnlyAmongSeveral) {
    const QString label = QStringLiteral("Window 2");
    EXPECT_EQ(SidebarHeaderModel::newTabHelp(1, label), QStringLiteral("New Tab"));
    EXPECT_EQ(SidebarHeaderModel::newTabWindowLabel(1, label), std::nullopt);
    EXPECT_EQ(SidebarHeaderModel::newTabHelp(2, label), QStringLiteral("New Tab in Window 2"));
    EXPECT_EQ(SidebarHeaderModel::newTabWindowLabel(3, label), label);
}

// Each HeaderIcon is compared whole: symbol, help text with any shortcut, and the accessible name
// without it. The compact toggle flips both chevron and wording by its flag.
TEST(SidebarHeaderModel, IconButtonsCarryHelpAndNames) {
    struct Case {
        HeaderIcon icon;
        HeaderIcon expected;
    };
    const std::vector<Case> cases = {
        {SidebarHeaderModel::newTabGroupButton(), {"plus.circle", "New Tab Group", "New Tab Group"}},
        {SidebarHeaderModel::searchButton(), {"magnifyingglass", "Search Tabs (Ctrl+F)", "Search Tabs"}},
        {SidebarHeaderModel::closeSearchButton(), {"xmark.circle.fill", "Close Search", "Close Search"}},
        {SidebarHeaderModel::compactToggle(false), {"chevron.right", "Collapse to Favicons (Ctrl+Shift+C)", "Collapse to Favicons"}},
        {SidebarHeaderModel::compactToggle(true), {"chevron.left", "Expand Sidebar (Ctrl+Shift+C)", "Expand Sidebar"}},
    };
    // The symbol is streamed so that a failure names the icon it came from.
    for (const auto &c : cases) EXPECT_EQ(c.icon, c.expected) << c.expected.symbol.toStdString();
}

// items lists all four modes in a fixed order and checks only the mode passed in. symbol, help and
// accessibleName are plain per-mode or constant lookups.
TEST(ArrangeMenu, ListsEveryArrangementInOrderWithTheCurrentChecked) {
    const auto items = ArrangeMenu::items(SidebarViewMode::domain);
    const std::vector<ArrangeMenu::Item> expected = {
        {SidebarViewMode::tree, QStringLiteral("Tree"), false},
        {SidebarViewMode::age, QStringLiteral("By Age"), false},
        {SidebarViewMode::domain, QStringLiteral("By Domain"), true},
        {SidebarViewMode::group, QStringLiteral("By Group"), false},
    };
    EXPECT_EQ(items, expected);
    const std::vector<std::pair<SidebarViewMode, const char *>> symbols = {
        {SidebarViewMode::tree, "list.bullet.indent"},
        {SidebarViewMode::age, "clock"},
        {SidebarViewMode::domain, "globe"},
        {SidebarViewMode::group, "folder"},
    };
    for (const auto &[mode, symbol] : symbols) EXPECT_EQ(ArrangeMenu::symbol(mode), QString::fromUtf8(symbol));
    EXPECT_EQ(ArrangeMenu::help(SidebarViewMode::age), QStringLiteral("Arrange Tabs: By Age"));
    EXPECT_EQ(ArrangeMenu::accessibleName(), QStringLiteral("Arrange Tabs"));
}

// Any non-ready state maps straight to its own kind, whatever the query or windows. When ready, a
// non-empty query, even one of only spaces, gives searchList before the no-windows check. After
// that, tree gives treeList and every other mode gives modeList.
TEST(SidebarContent, StateDecidesFirstThenQueryWindowsAndArrangement) {
    struct Case {
        const char *name;
        SidebarState state;
        QString query;
        bool hasWindows;
        SidebarViewMode mode;
        SidebarContentKind expected;
    };
    // One ready state is shared by the ready rows; the others are built per row.
    const auto ready = SidebarState::ready();
    const std::vector<Case> cases = {
        {"loading", SidebarState::loading(), "x", true, SidebarViewMode::tree, SidebarContentKind::loading},
        {"not running", SidebarState::safariNotRunning(), {}, true, SidebarViewMode::tree, SidebarContentKind::safariNotRunning},
        {"permission", SidebarState::permissionRequired(), {}, false, SidebarViewMode::age, SidebarContentKind::permissionRequired},
        {"failed", SidebarState::failed("boom"), "x", true, SidebarViewMode::tree, SidebarContentKind::failed},
        {"query wins over no windows", ready, "x", false, SidebarViewMode::tree, SidebarContentKind::searchList},
        {"spaces count as a query", ready, "  ", true, SidebarViewMode::domain, SidebarContentKind::searchList},
        {"no windows", ready, {}, false, SidebarViewMode::age, SidebarContentKind::noTabs},
        {"tree", ready, {}, true, SidebarViewMode::tree, SidebarContentKind::treeList},
        {"age", ready, {}, true, SidebarViewMode::age, SidebarContentKind::modeList},
        {"group", ready, {}, true, SidebarViewMode::group, SidebarContentKind::modeList},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sidebarContentKind(c.state, c.query, c.hasWindows, c.mode), c.expected) << c.name;
}

// forContent returns a message only for the not-running, permission, failed and no-tabs kinds;
// loading and list kinds give nullopt. A failed state's own text becomes the message body, even
// when it is empty, and both failed rows offer Try Again.
TEST(SidebarMessage, EachStateHasItsTextsAndAction) {
    using Action = SidebarMessage::Action;
    struct Case {
        SidebarContentKind kind;
        SidebarState state;
        std::optional<SidebarMessage> expected;
    };
    const std::vector<Case> cases = {
        {SidebarContentKind::safariNotRunning, SidebarState::safariNotRunning(),
         SidebarMessage{"safari", "Safari isn’t running", "Open Safari and your tabs will appear here.", Action::none}},
        {SidebarContentKind::permissionRequired, SidebarState::permissionRequired(),
         SidebarMessage{"lock.shield", "Safari access is required",
                        "Allow Ondrake to control Safari in System Settings › Privacy & Security › Automation.",
                        Action::openSystemSettings}},
        {SidebarContentKind::failed, SidebarState::failed("The script timed out"),
         SidebarMessage{"exclamationmark.triangle", "Something went wrong", "The script timed out", Action::tryAgain}},
        {SidebarContentKind::failed, SidebarState::failed(""),
         SidebarMessage{"exclamationmark.triangle", "Something went wrong", "", Action::tryAgain}},
        {SidebarContentKind::noTabs, SidebarState::ready(),
         SidebarMessage{"rectangle.on.rectangle", "No open tabs", "Open a window in Safari to get started.", Action::none}},
        {SidebarContentKind::loading, SidebarState::loading(), std::nullopt},
        {SidebarContentKind::treeList, SidebarState::ready(), std::nullopt},
        {SidebarContentKind::searchList, SidebarState::ready(), std::nullopt},
    };
    // The state's description labels a failing row, as these cases carry no name.
    for (const auto &c : cases)
        EXPECT_EQ(SidebarMessage::forContent(c.kind, c.state), c.expected) << c.state.description().toStdString();
    // actionTitle is checked only for the two actions that have buttons; loading has its own fixed
    // text.
    EXPECT_EQ(SidebarMessage::actionTitle(Action::openSystemSettings), QStringLiteral("Open System Settings"));
    EXPECT_EQ(SidebarMessage::actionTitle(Action::tryAgain), QStringLiteral("Try Again"));
    EXPECT_EQ(SidebarMessage::loadingText(), QStringLiteral("Connecting to Safari…"));
}

// create picks its message by tab count (none, one, or many with the number filled in) and starts
// with an empty name. rename derives its id from the group's id and prefills the current name.
TEST(GroupPrompt, IdentityMessageAndButtonFollowTheForm) {
    // Only the name is set, so the id is TabGroup's default. The expected rename id is built from
    // it rather than written out.
    TabGroup work{.name = QStringLiteral("Work")};
    // Three copies of one tab are enough, since the message shows only the count.
    const std::vector<SafariTab> three(3, makeTab(QStringLiteral("t")));
    struct Case {
        GroupPrompt prompt;
        QString id;
        QString message;
        QString confirm;
        QString initial;
    };
    const std::vector<Case> cases = {
        {GroupPrompt::create({}), "create",
         "Ondrake’s own grouping — separate from Safari, and kept even after it quits.", "Create", ""},
        {GroupPrompt::create({makeTab(QStringLiteral("t"))}), "create", "Files this tab into the new group.", "Create", ""},
        {GroupPrompt::create(three), "create", "Files these 3 tabs into the new group.", "Create", ""},
        {GroupPrompt::rename(work), "rename-" + work.id.toString(), "Renaming “Work”.", "Rename", "Work"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.prompt.id(), c.id);
        EXPECT_EQ(c.prompt.message(), c.message);
        EXPECT_EQ(c.prompt.confirmTitle(), c.confirm);
        EXPECT_EQ(c.prompt.initialName(), c.initial);
    }
}

// canConfirm ignores surrounding whitespace. Spaces, tabs or newlines alone fail, while a padded
// name or a single non-letter character passes.
TEST(GroupPrompt, ABlankNameCannotBeConfirmed) {
    for (const char *blank : {"", " ", "\t \n"}) EXPECT_FALSE(GroupPrompt::canConfirm(QString::fromUtf8(blank)));
    for (const char *name : {"Work", " Work ", "·"}) EXPECT_TRUE(GroupPrompt::canConfirm(QString::fromUtf8(name)));
}

// Return and keypad Enter both map to activate. Every other key, including Left, Right, Tab and
// Space, maps to nullopt.
TEST(SearchKey, OnlyArrowsReturnAndEscapeAreTaken) {
    EXPECT_EQ(searchKey(Qt::Key_Up), SearchKey::previous);
    EXPECT_EQ(searchKey(Qt::Key_Down), SearchKey::next);
    EXPECT_EQ(searchKey(Qt::Key_Return), SearchKey::activate);
    EXPECT_EQ(searchKey(Qt::Key_Enter), SearchKey::activate);
    EXPECT_EQ(searchKey(Qt::Key_Escape), SearchKey::escape);
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_A, Qt::Key_Tab, Qt::Key_Space})
        EXPECT_EQ(searchKey(key), std::nullopt) << key;
}

TEST(PaletteResult, TitleFallsBackToTheHostThenUntitled) {
    struct Case {
        const char *name;
        QString title;
        std::optional<QUrl> url;
        QString shown;
        std::optional<QString> host;
    };
    const std::vector<Case> cases = {
        {"titled", "Docs", parseURL("https://www.example.com/a"), "Docs", QStringLiteral("www.example.com")},
        {"untitled with a host", "", parseURL("https://news.example/"), "news.example", QStringLiteral("news.example")},
        {"untitled without a url", "", std::nullopt, "Untitled", std::nullopt},
        {"address without a host", "", parseURL("favorites://"), "Untitled", std::nullopt},
    };
    for (const auto &c : cases) {
        // Each case builds a fresh tab with a fixed id, so only title and URL differ.
        const auto result = PaletteResult::of(makeTab(QStringLiteral("t"), c.title, c.url));
        EXPECT_EQ(result.title, c.shown) << c.name;
        EXPECT_EQ(result.host, c.host) << c.name;
    }
}

}  // namespace
