/*
 * Turns one snapshot of the tab store into the flat list of entries and sections the sidebar
 * shows. Input::of copies what each form needs from the store: search results when a query is set,
 * the tree layout in tree view mode, and otherwise the mode sections, plus the selection, collapse
 * state, favicons, marks and feature switches. build hands that input to a Builder, which
 * dispatches on the form. For each section it opens it, pushes its heading, hint and row entries,
 * and closes it so the section records its entry range and its first row. Section spacing and tint
 * padding are added to the entries' own bands, so the entry heights alone place every item.
 */
#include "Ondrake/Sidebar/SidebarListContent.h"

#include "Ondrake/Sidebar/SidebarMetrics.h"

#include "Ondrake/Model/FaviconHost.h"
#include "Store/TabStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace ondrake {

SidebarListContent::Input SidebarListContent::Input::of(TabStore &store, const QDateTime &now, bool compact) {
    Input input;
    // A non-empty query outranks the view mode, so search shows whether the store is in tree or
    // mode view.
    if (!store.searchQuery().isEmpty()) {
        input.form = Form::search;
        input.searchResults = store.searchResults();
        input.searchSelectedIndex = store.searchSelectedIndex();
    } else if (store.viewMode() == SidebarViewMode::tree) {
        input.form = Form::tree;
        input.layout = store.layout();
    } else {
        input.form = Form::mode;
        input.modeSections = store.modeSections();
    }
    input.selection = store.selection().ids;
    input.collapsedTabIDs = store.collapsedTabIDs();
    input.collapsedWindowIDs = store.collapsedWindowIDs();
    // The store's heading rule over the layout at hand, which spares laying the tabs out twice:
    // a listed window among several unlisted ones is the active-window scope, where headings show
    // whenever the browser has more than one window; otherwise more than one window section.
    input.showsWindowHeadings = input.form == Form::tree
                                && (store.listedWindows().size() < store.windows().size() || input.layout.windows.size() > 1);
    input.windowOrdering = store.windowOrdering();
    input.favicons = store.favicons();
    input.facts = store.rowFacts();
    const FeatureFlags &flags = store.flags();
    input.pinningEnabled = flags.isEnabled(FeatureFlag::pinnedTabs());
    // Muting follows what the browser adapter reports it can do, not a feature flag like the other
    // three.
    input.features = TabRowFeatures{
        .pinning = input.pinningEnabled,
        .snoozing = flags.isEnabled(FeatureFlag::snoozeAndReminders()),
        .muting = store.commands().adapter().capabilities().contains(BrowserCapabilities::mute),
        .grouping = flags.isEnabled(FeatureFlag::tabGroups()),
    };
    input.groups = store.sortedGroups();
    input.parentCloseBehavior = store.settings().parentCloseBehavior;
    input.now = now;
    input.compact = compact;
    return input;
}

namespace {

using Entry = SidebarListEntry;
using Section = SidebarListSection;

// Holds the input by reference, so it must not outlive it; out_ is filled in place and moved out
// once by build.
class Builder {
public:
    explicit Builder(const SidebarListContent::Input &input) : in_(input) {
        out_.form = input.form;
        out_.compact = input.compact;
        out_.groups = input.groups;
    }

    // Rvalue-qualified because out_ is moved out, which leaves the builder spent after one build.
    SidebarListContent build() && {
        switch (in_.form) {
        case SidebarListContent::Form::tree: buildTree(); break;
        case SidebarListContent::Form::mode: buildModes(); break;
        case SidebarListContent::Form::search: buildSearch(); break;
        }
        return std::move(out_);
    }

private:
    int sectionSpacing() const {
        return in_.compact ? SidebarListContent::kCompactSectionSpacing : SidebarListContent::kSectionSpacing;
    }
    // The stack's spacing above a section, none above the first.
    int spacingAbove() const { return out_.entries.empty() ? 0 : sectionSpacing(); }

    // Counts how many selected ids appear in the given display order, for
    // TabRow::selectionCountFor. It stays 0 when fewer than two tabs are selected. Example:
    // selection {a, b, c} with order a, x, c gives 2.
    void countSelected(const std::vector<QString> &displayOrder) {
        selectedShown_ = 0;
        if (in_.selection.size() < 2) return;
        for (const QString &id : displayOrder)
            if (in_.selection.contains(id)) ++selectedShown_;
    }

    // Rows made for the occasion are moved in; rows the sections keep are copied.
    template <typename Row>
    TabRow makeRow(Row &&treeRow, bool hasNestedTabs, ParentCloseBehavior behaviour) const {
        TabRow row;
        row.row = std::forward<Row>(treeRow);
        const SafariTab &tab = row.row.tab;
        // The host lookup is skipped when there are no favicons at all. faviconHostOf is preferred
        // when set, else the host comes from the URL. A missing host or image leaves the row
        // without a favicon.
        if (!in_.favicons.isEmpty()) {
            if (const auto host = in_.faviconHostOf ? in_.faviconHostOf(tab) : faviconHost(tab.url)) {
                if (const auto *found = in_.favicons.find(*host)) row.favicon = *found;
            }
        }
        // Only tabs that have facts get marks; now decides how the snooze mark reads.
        if (const auto *facts = in_.facts.find(tab.id)) row.record = TabRowMarks::of(*facts, in_.now);
        row.enabledFeatures = in_.features;
        row.isSelected = in_.selection.contains(tab.id);
        row.selectionCount = TabRow::selectionCountFor(tab.id, in_.selection, selectedShown_);
        row.hasNestedTabs = hasNestedTabs;
        row.parentCloseBehavior = behaviour;
        row.currentGroup = TabRow::currentGroupOf(row.record, in_.groups);
        return row;
    }

    // Wraps a tab as a tree row with every other field zero or false, for lists that show no
    // nesting.
    static TabTreeRow flat(const SafariTab &tab) { return TabTreeRow{tab, 0, false, false, 0, false}; }

    // Entries pushed from here until endSection belong to the section whose index is returned.
    int beginSection(Section section) {
        section.firstEntry = int(out_.entries.size());
        out_.sections.push_back(std::move(section));
        return int(out_.sections.size()) - 1;
    }
    // endSection must follow the section's last push. firstRowEntry keeps its -1 default when the
    // range holds no tab entry, as with a group that shows only its heading and hint.
    void endSection(int index) {
        Section &section = out_.sections[std::size_t(index)];
        section.endEntry = int(out_.entries.size());
        for (int i = section.firstEntry; i < section.endEntry; ++i) {
            if (out_.entries[std::size_t(i)].kind == Entry::Kind::tab) {
                section.firstRowEntry = i;
                break;
            }
        }
    }

    // The returned reference is only good until the next push, which may reallocate.
    Entry &push(Entry entry) {
        out_.entries.push_back(std::move(entry));
        return out_.entries.back();
    }
    Entry headingEntry(int section, const QString &key, SidebarHeading heading, int lead) const {
        Entry entry;
        entry.kind = Entry::Kind::heading;
        entry.key = key;
        entry.section = section;
        entry.lead = lead;
        entry.content = int(heading.height);
        entry.heading = std::move(heading);
        return entry;
    }
    // The key is the tab id, so the same tab matches itself across rebuilds through isSameItem.
    Entry rowEntry(int section, TabRow row, int lead, int padTop) const {
        Entry entry;
        entry.kind = Entry::Kind::tab;
        entry.key = row.tab().id;
        entry.section = section;
        entry.lead = lead;
        entry.padTop = padTop;
        entry.content = int(sidebar::kRowHeight);
        entry.row = std::move(row);
        return entry;
    }

    // A tinted section: padding 4 outside above and 6 below, 4 inside above and below, a line
    // along the bottom of the tint.
    void fillSection(int section, Entry::Fill fill) {
        const Section &s = out_.sections[std::size_t(section)];
        // A section with no entries gets no tint and no padding.
        if (s.endEntry <= s.firstEntry) return;
        for (int i = s.firstEntry; i < s.endEntry; ++i) out_.entries[std::size_t(i)].fill = fill;
        // For a one-entry section, first and last are the same entry and take both adjustments.
        // Example: the pinned heading starts with lead 0 and padTop 0 and ends with lead 4 and
        // padTop 4. The last pinned row goes from padBottom 0 and trail 0 to padBottom 4 and trail
        // 6, with the border under it.
        Entry &first = out_.entries[std::size_t(s.firstEntry)];
        first.lead += 4;
        first.padTop += 4;
        Entry &last = out_.entries[std::size_t(s.endEntry - 1)];
        last.padBottom += 4;
        last.trail += 6;
        last.bottomBorder = true;
    }

    void buildTree() {
        const auto &layout = in_.layout;
        std::size_t tabs = layout.pinned.size();
        for (const auto &group : layout.groups) tabs += group.tabs.size();
        for (const auto &window : layout.windows) tabs += window.tabs.size();
        // The capacity allows for every tab, two entries (heading and hint) per group or window,
        // and one more.
        out_.entries.reserve(tabs + 2 * (layout.groups.size() + layout.windows.size()) + 1);
        // Only a selection of two or more is counted; the order costs a second pass over the tree.
        if (in_.selection.size() >= 2) countSelected(SidebarLayout::displayOrder(layout, in_.collapsedTabIDs));
        if (!layout.pinned.empty()) {
            PinnedTabsView view{layout.pinned};
            const int index = beginSection(Section{.kind = Section::Kind::pinned, .key = QStringLiteral("pinned"), .pinned = view});
            push(headingEntry(index, QStringLiteral("pinned"), view.heading(in_.compact), spacingAbove()));
            for (const SafariTab &tab : layout.pinned)
                push(rowEntry(index, makeRow(flat(tab), false, in_.parentCloseBehavior), 0, SidebarListContent::kRowSpacing));
            endSection(index);
            fillSection(index, Entry::Fill::pinnedArea);
        }
        for (const auto &groupSection : layout.groups) {
            // Whether the group can move up or down among the sorted groups, for its heading's
            // controls.
            const auto [up, down] = GroupedTabsView::canMove(in_.groups, groupSection.group.id);
            GroupedTabsView view{groupSection, up, down};
            const QString key = QStringLiteral("group:") + groupSection.group.id.toString();
            const int index = beginSection(Section{.kind = Section::Kind::group, .key = key, .group = view});
            push(headingEntry(index, key, view.heading(in_.compact), spacingAbove()));
            if (view.showsHint(in_.compact)) {
                Entry hint;
                hint.kind = Entry::Kind::hint;
                hint.key = QStringLiteral("hint:") + key;
                hint.section = index;
                hint.padTop = SidebarListContent::kRowSpacing;
                hint.content = SidebarListContent::kHintHeight;
                hint.text = GroupedTabsView::hintText();
                push(std::move(hint));
            }
            if (view.showsRows()) {
                for (const SafariTab &tab : groupSection.tabs)
                    push(rowEntry(index, makeRow(flat(tab), false, in_.parentCloseBehavior), 0, SidebarListContent::kRowSpacing));
            }
            endSection(index);
            fillSection(index, Entry::Fill::groupHeader);
        }
        // Only the first window section pins rows dragged above it, and only while pinning is
        // enabled.
        bool first = true;
        for (const SafariWindow &window : layout.windows) {
            SafariWindowView view;
            view.window = window;
            view.name = in_.windowOrdering.label(window.safariID, window.index);
            view.isCollapsed = in_.collapsedWindowIDs.contains(window.id());
            view.showsHeading = in_.showsWindowHeadings;
            view.pinsOnDragOut = first && in_.pinningEnabled;
            first = false;
            // Rows are worked out only when the view shows them, and collapsed tabs hide their
            // descendants.
            if (view.showsRows()) view.rows = TabTreeRow::rows(in_.collapsedTabIDs, window);
            const QString key = window.id();
            // The heading is read before the view is moved into the section on the next line.
            const bool showsHeading = view.showsHeading;
            const SidebarHeading heading = view.heading(in_.compact);
            const int index = beginSection(Section{.kind = Section::Kind::window, .key = key, .window = std::move(view)});
            const int lead = spacingAbove();
            if (showsHeading) push(headingEntry(index, key, heading, lead));
            bool firstRow = true;
            // This loop reads the rows from the stored section because the local view has been
            // moved from.
            for (const TabTreeRow &treeRow : out_.sections[std::size_t(index)].window->rows) {
                // With no heading, the first row carries the section spacing and no row spacing.
                // Example: a second window without a heading, not compact, gives its first row
                // lead 8 and padTop 0; later rows get lead 0 and padTop 1.
                const int rowLead = firstRow && !showsHeading ? lead : 0;
                const int padTop = firstRow && !showsHeading ? 0 : SidebarListContent::kRowSpacing;
                push(rowEntry(index, makeRow(treeRow, treeRow.hasChildren, in_.parentCloseBehavior), rowLead, padTop));
                firstRow = false;
            }
            endSection(index);
        }
    }

    void buildModes() {
        std::vector<QString> order;
        for (const auto &section : in_.modeSections)
            for (const auto &row : section.rows) order.push_back(row.tab.id);
        countSelected(order);
        // An empty mode list shows only the message, without scrolling padding.
        if (in_.modeSections.empty()) {
            pushMessage(QCoreApplication::translate("SidebarView", "No tabs to show"));
            return;
        }
        for (const TabViewSection &modeSection : in_.modeSections) {
            TabSectionView view{modeSection};
            const QString key = QStringLiteral("mode:") + modeSection.id;
            const int index = beginSection(Section{.kind = Section::Kind::mode, .key = key, .mode = view});
            push(headingEntry(index, key, view.heading(in_.compact), spacingAbove()));
            for (const TabTreeRow &row : modeSection.rows)
                push(rowEntry(index, makeRow(flat(row.tab), false, ParentCloseBehavior::parentOnly), 0,
                              SidebarListContent::kRowSpacing));
            // back() is this section's last entry, which is at least its heading.
            out_.entries.back().trail += int(TabSectionView::kBottomPadding);
            endSection(index);
        }
        // Only mode and search pad inside the scrolling content; the tree keeps its padding
        // outside, as padsOutsideContent says.
        padScrollingContent();
    }

    void buildSearch() {
        if (in_.searchResults.empty()) {
            pushMessage(QCoreApplication::translate("SidebarView", "No matching tabs"));
            return;
        }
        const int index = beginSection(Section{.kind = Section::Kind::search, .key = QStringLiteral("search")});
        out_.entries.reserve(in_.searchResults.size());
        int position = 0;
        for (const SafariTab &tab : in_.searchResults) {
            TabRow row = makeRow(flat(tab), false, ParentCloseBehavior::parentOnly);
            // The keyboard highlight stands in for the selection here.
            row.isSelected = position == in_.searchSelectedIndex;
            // Each search row counts as a selection of one.
            row.selectionCount = 1;
            push(rowEntry(index, std::move(row), 0, position == 0 ? 0 : SidebarListContent::kRowSpacing));
            ++position;
        }
        endSection(index);
        padScrollingContent();
    }

    void pushMessage(const QString &text) {
        Entry entry;
        entry.kind = Entry::Kind::message;
        entry.key = QStringLiteral("message");
        // With lead 12 and content kMessageHeight - 12, the message entry is kMessageHeight tall:
        // 12 + 14 = 26. Its section stays -1.
        entry.lead = 12;
        entry.content = SidebarListContent::kMessageHeight - 12;
        entry.text = text;
        push(std::move(entry));
    }

    // Adds kVerticalPadding above the first entry and below the last. Example: a search list's
    // first row goes from lead 0 to 8.
    void padScrollingContent() {
        if (out_.entries.empty()) return;
        out_.entries.front().lead += SidebarListContent::kVerticalPadding;
        out_.entries.back().trail += SidebarListContent::kVerticalPadding;
    }

    const SidebarListContent::Input &in_;
    SidebarListContent out_;
    int selectedShown_ = 0;
};

}  // namespace

// Built on a temporary so the rvalue-qualified build applies.
SidebarListContent SidebarListContent::build(const Input &input) { return Builder(input).build(); }

}  // namespace ondrake
