/*
 * Derives everything one sidebar tab row shows from a snapshot of its state: the row, its record
 * of marks, favicon, enabled features, selection and current group. Equality lets callers skip
 * rows that haven't changed. Texts, badges, the background and the context menu all read the same
 * fields, and the static helpers compute the group and selection count that callers store on the
 * row. geometry lays out the row by calling badges, hiddenCountText and compactMark, so the layout
 * uses the same conditions as the drawing.
 */
#include "Ondrake/Sidebar/TabRow.h"

#include "Ondrake/Sidebar/SidebarMetrics.h"
#include "Ondrake/Sidebar/TabGroupColorName.h"

#include "Browser/BrowserURL.h"
#include "Ondrake/Model/FaviconHost.h"

#include <algorithm>

namespace ondrake {

namespace {

using Item = SidebarMenu::Item;

// Favicons are compared by their shared data: the store hands out the same image until it
// changes, and comparing pixels of thousands of icons on every poll would be wasted.
bool sameImage(const std::optional<QImage> &a, const std::optional<QImage> &b) {
    // Two missing favicons count as equal, and a missing one never equals a present one.
    if (a.has_value() != b.has_value()) return false;
    // cacheKey changes whenever an image's data is modified or replaced, so equal keys mean the
    // same pixels without comparing them.
    return !a || a->cacheKey() == b->cacheKey();
}

}  // namespace

// Every field takes part, so any change in marks, selection, features or group makes callers treat
// the row as changed; favicons compare through sameImage.
bool TabRow::operator==(const TabRow &other) const {
    return row == other.row && sameImage(favicon, other.favicon) && record == other.record
           && enabledFeatures == other.enabledFeatures && isSelected == other.isSelected
           && selectionCount == other.selectionCount && hasNestedTabs == other.hasNestedTabs
           && parentCloseBehavior == other.parentCloseBehavior && currentGroup == other.currentGroup;
}

std::optional<TabGroup> TabRow::currentGroupOf(const std::optional<TabRowMarks> &record,
                                               const std::vector<TabGroup> &groups) {
    // A record with no groupID, or no record at all, means no group.
    if (!record || !record->groupID) return std::nullopt;
    const auto found =
        std::find_if(groups.begin(), groups.end(), [&](const TabGroup &group) { return group.id == *record->groupID; });
    // A groupID that names no listed group also yields no group, so a stale ID shows neither a dot
    // nor a group name.
    if (found == groups.end()) return std::nullopt;
    return *found;
}

int TabRow::selectionCountFor(const QString &tabID, const SharedTextSet &selection, int selectedShown) {
    // A tab outside the selection, or a selection of one, acts alone. E.g. with a, b, c selected
    // and two of them shown, tab a gets 2 and tab d gets 1.
    if (!selection.contains(tabID) || selection.size() < 2) return 1;
    // Clamped to 1 so a selection with none of its tabs shown still counts this row.
    return std::max(selectedShown, 1);
}

int TabRow::indentLevels() const { return sidebar::indentLevels(row.depth); }

// The order of the pushes is the left-to-right order on screen, because geometry keeps index order
// while laying out from the right. Important, read-later and locked badges show whatever features
// are enabled; pin, group, mute and snooze depend on their feature switches.
std::vector<TabRowBadge> TabRow::badges() const {
    std::vector<TabRowBadge> badges;
    if (!record) return badges;
    // Fills both text fields with the same string, leaves the colour field default, and passes the
    // symbol by the name SymbolCatalog looks up.
    const auto add = [&](TabRowBadge::Kind kind, const char *symbol, const QString &help) {
        badges.push_back({kind, QString::fromLatin1(symbol), help, help, {}});
    };
    // A group dot is shown only for a pinned tab, with grouping on and a group that was found.
    if (enabledFeatures.grouping && record->pinned && currentGroup) {
        // The dot has no symbol; its first text uses curly quotes around the name, the second does
        // not.
        badges.push_back({TabRowBadge::Kind::groupDot, {}, QStringLiteral("In group “%1”").arg(currentGroup->name),
                          QStringLiteral("In group ") + currentGroup->name, groupColor(*currentGroup)});
    }
    if (enabledFeatures.pinning && record->pinned) add(TabRowBadge::Kind::pinned, "pin.fill", QStringLiteral("Pinned in Ondrake"));
    if (record->important)
        add(TabRowBadge::Kind::important, "exclamationmark.circle.fill", QStringLiteral("Important"));
    if (record->readLater) add(TabRowBadge::Kind::readLater, "book.fill", QStringLiteral("Read later"));
    if (record->locked)
        add(TabRowBadge::Kind::locked, "lock.fill", QStringLiteral("Locked — won’t be closed from here"));
    if (enabledFeatures.muting && record->muted) add(TabRowBadge::Kind::muted, "speaker.slash.fill", QStringLiteral("Muted"));
    if (enabledFeatures.snoozing && record->snoozed) add(TabRowBadge::Kind::snoozed, "moon.zzz.fill", QStringLiteral("Snoozed"));
    return badges;
}

std::optional<QString> TabRow::hiddenCountText() const {
    // Shown only while collapsed with something hidden, e.g. 3 hidden tabs gives "3".
    if (!row.isCollapsed || row.hiddenDescendants < 1) return std::nullopt;
    return QString::number(row.hiddenDescendants);
}

QString TabRow::chevronHelp() const {
    return row.isCollapsed ? QStringLiteral("Show nested tabs") : QStringLiteral("Hide nested tabs");
}

QString TabRow::chevronAccessibilityLabel() const {
    return row.isCollapsed ? QStringLiteral("Expand subtree") : QStringLiteral("Collapse subtree");
}

QString TabRow::closeHelp() { return QStringLiteral("Close tab"); }

QString TabRow::closeAccessibilityLabel() const { return QStringLiteral("Close ") + row.tab.title; }

std::optional<QString> TabRow::compactMark() const {
    if (!record) return std::nullopt;
    // Locked wins over muted, and muted counts only while the muting feature is on.
    if (record->locked) return QStringLiteral("lock.fill");
    if (record->muted && enabledFeatures.muting) return QStringLiteral("speaker.slash.fill");
    return std::nullopt;
}

QString TabRow::helpText(bool compact) const {
    // The full row shows the URL, or the title when the tab has none; the compact row adds the
    // host to the title when faviconHost finds one.
    if (!compact) return row.tab.url ? absoluteText(row.tab.url) : row.tab.title;
    const auto host = faviconHost(row.tab.url);
    return host ? row.tab.title + QStringLiteral(" — ") + *host : row.tab.title;
}

// E.g. a depth-2 collapsed row hiding 3 tabs, when selected, reads "Docs, nested level 2, 3 tabs
// hidden, selected".
QString TabRow::accessibilityLabel() const {
    QString label = row.tab.title;
    if (row.depth >= 1) label += QStringLiteral(", nested level ") + QString::number(row.depth);
    if (row.isCollapsed && row.hiddenDescendants >= 1)
        label += QStringLiteral(", ") + QString::number(row.hiddenDescendants) + QStringLiteral(" tabs hidden");
    if (isSelected) label += QStringLiteral(", selected");
    if (record && record->locked) label += QStringLiteral(", locked");
    if (record && record->muted) label += QStringLiteral(", muted");
    return label;
}

// Selection beats the active tab, which beats hover; the second value is the fill's opacity, e.g.
// an active tab under the pointer gets 0.12.
TabRow::Background TabRow::background(bool hovered) const {
    if (isSelected) return {Fill::selection, hovered ? 1.0 : 0.75};
    if (row.tab.isActive) return {Fill::active, hovered ? 0.12 : 0.08};
    if (hovered) return {Fill::hover, 1};
    return {Fill::clear, 1};
}

QString TabRow::countSuffix() const {
    // E.g. 3 gives " (3 Tabs)"; a single tab gets no suffix.
    return selectionCount >= 2 ? QStringLiteral(" (%1 Tabs)").arg(selectionCount) : QString();
}

QString TabRow::closeTitle() const {
    if (selectionCount >= 2) return QStringLiteral("Close %1 Tabs").arg(selectionCount);
    // Selection count wins; the nested wording appears only when closing the parent also closes
    // what it contains.
    if (hasNestedTabs && parentCloseBehavior == ParentCloseBehavior::parentAndDescendants)
        return QStringLiteral("Close Tab and Nested Tabs");
    return QStringLiteral("Close Tab");
}

SidebarMenu TabRow::contextMenu(const std::vector<TabGroup> &groups, const TabRowActions &actions) const {
    // The tab is copied into each closure, so a menu action still acts on this tab after the row
    // has changed.
    const SafariTab tab = row.tab;
    const QString suffix = countSuffix();
    // Copies the action as well, so the closure doesn't refer back to `actions`.
    const auto act = [&](const TabRowActions::TabAction &action) { return [action, tab] { action(tab); }; };
    SidebarMenu menu;
    auto &items = menu.items;
    // Without a record only the separator and Close are offered.
    if (record) {
        items.push_back(Item::button((record->important ? QStringLiteral("Clear Important") : QStringLiteral("Mark Important")) + suffix,
                                     act(actions.toggleImportant)));
        if (!record->readLater) {
            items.push_back(Item::button(QStringLiteral("Add to Read Later") + suffix, act(actions.toggleReadLater)));
            items.push_back(Item::button(QStringLiteral("Add to Read Later and Close") + suffix,
                                         act(actions.addToReadLaterAndClose)));
        } else {
            items.push_back(Item::button(QStringLiteral("Mark as Read") + suffix, act(actions.markRead)));
            items.push_back(Item::button(QStringLiteral("Remove from Read Later") + suffix, act(actions.toggleReadLater)));
        }
        if (enabledFeatures.pinning) {
            items.push_back(Item::button(
                (record->pinned ? QStringLiteral("Unpin from Sidebar") : QStringLiteral("Pin in Sidebar")) + suffix,
                act(actions.togglePinned)));
        }
        if (enabledFeatures.muting) {
            items.push_back(Item::separator());
            items.push_back(Item::button((record->muted ? QStringLiteral("Unmute") : QStringLiteral("Mute")) + suffix,
                                         act(actions.toggleMuted)));
            if (hasNestedTabs) {
                // The nested action flips relative to this tab's own mute state, not to that of
                // the nested tabs.
                const bool mute = !record->muted;
                items.push_back(Item::button(mute ? QStringLiteral("Mute Nested Tabs") : QStringLiteral("Unmute Nested Tabs"),
                                             [run = actions.muteSubtree, tab, mute] { run(tab, mute); }));
            }
        }
        if (enabledFeatures.grouping) {
            items.push_back(Item::separator());
            std::vector<Item> entries;
            for (const TabGroup &group : groups) {
                const bool current = currentGroup && currentGroup->id == group.id;
                // Marks the current group both in the title and through the checked flag.
                Item entry = Item::button((current ? QStringLiteral("✓ ") : QString()) + group.name,
                                          [run = actions.assignGroup, tab, id = group.id] { run(tab, id); });
                entry.checked = current;
                entries.push_back(std::move(entry));
            }
            // The separator only appears when there are groups to divide from "New Group…".
            if (!groups.empty()) entries.push_back(Item::separator());
            entries.push_back(Item::button(QStringLiteral("New Group…"), act(actions.requestNewGroup)));
            items.push_back(Item::submenu(QStringLiteral("Move to Group") + suffix, std::move(entries)));
            if (record->groupID) {
                const QString title = currentGroup ? QStringLiteral("Remove from “%1”").arg(currentGroup->name)
                                                   : QStringLiteral("Remove from Group");
                // Removing uses the same assign action with no group.
                items.push_back(Item::button(title + suffix, [run = actions.assignGroup, tab] { run(tab, std::nullopt); }));
            }
        }
        items.push_back(Item::separator());
        items.push_back(Item::button((record->locked ? QStringLiteral("Unlock") : QStringLiteral("Lock")) + suffix,
                                     act(actions.toggleLocked)));
    }
    items.push_back(Item::separator());
    // Close is disabled only when a locked row acts alone; with several tabs selected it stays
    // enabled.
    items.push_back(Item::button(closeTitle(), act(actions.close), !(isLocked() && selectionCount == 1)));
    return menu;
}

TabRowGeometry TabRow::geometry(const QRectF &frame, bool compact, bool hovered, double countWidth) const {
    TabRowGeometry g;
    const double height = sidebar::kRowHeight;
    const double top = frame.top();
    const double midY = top + height / 2;
    if (compact) {
        // The compact row is a row-height square centred across the frame, with a 16-point favicon
        // centred in it.
        g.background = QRectF(frame.center().x() - height / 2, top, height, height);
        g.favicon = QRectF(g.background.center().x() - 8, midY - 8, 16, 16);
        if (compactMark()) {
            // Padded 2 around a 6-point symbol, its bottom-trailing corner 2 beyond the favicon's.
            constexpr double side = 10;
            g.compactMark = QRectF(g.favicon.right() + 2 - side, g.favicon.bottom() + 2 - side, side, side);
        }
        return g;
    }
    // Full mode: one nesting-wide cell per indent level, then the background over the remaining
    // width, clamped to 0 when indents fill the frame.
    const int levels = indentLevels();
    for (int level = 0; level < levels; ++level)
        g.indentCells.emplace_back(frame.left() + level * sidebar::kNestingStep, top, sidebar::kNestingStep, height);
    const double left = frame.left() + levels * sidebar::kNestingStep;
    g.background = QRectF(left, top, std::max(0.0, frame.right() - left), height);

    double x = g.background.left() + kHorizontalPadding;
    double right = g.background.right() - kHorizontalPadding;
    g.activeDot = QRectF(x + (kActiveDotFrame - kActiveDot) / 2, midY - kActiveDot / 2, kActiveDot, kActiveDot);
    x += kActiveDotFrame + kSpacing;
    g.favicon = QRectF(x, midY - 8, 16, 16);
    // The chevron shares the favicon's x and spans the full row height, so it sits over the
    // favicon's slot when shown.
    if (showsChevron(hovered)) g.chevron = QRectF(x, top, 16, height);
    x += 16 + kSpacing;

    // The trailing cluster, laid from the right edge inwards.
    if (showsCloseButton(hovered)) {
        g.closeButton = QRectF(right - kCloseSide, midY - kCloseSide / 2, kCloseSide, kCloseSide);
        right = g.closeButton.left() - kSpacing;
    }
    if (hiddenCountText()) {
        // The capsule is the measured text plus 5 on each side and 15 high, centred on the row.
        const double capsuleWidth = countWidth + 10;
        constexpr double capsuleHeight = 15;
        g.hiddenCount = QRectF(right - capsuleWidth, midY - capsuleHeight / 2, capsuleWidth, capsuleHeight);
        right = g.hiddenCount.left() - kSpacing;
    }
    const auto shown = badges();
    if (!shown.empty()) {
        double bx = right;
        std::vector<QRectF> rects(shown.size());
        // Walks backwards so the last badge ends at `right` while rects keep badge order; e.g. a
        // group dot then a pin: the pin ends at `right`, and the 8-wide dot ends kBadgeSpacing
        // left of it.
        for (std::size_t i = shown.size(); i-- > 0;) {
            const double side = shown[i].kind == TabRowBadge::Kind::groupDot ? 8 : kBadgeSide;
            rects[i] = QRectF(bx - side, midY - side / 2, side, side);
            bx -= side + kBadgeSpacing;
        }
        g.badges = std::move(rects);
        // front() is the leftmost badge, so the title ends kSpacing before it.
        right = g.badges.front().left() - kSpacing;
    }
    // The title gets what lies between the leading items and the trailing cluster, clamped to 0
    // when the cluster leaves no room.
    g.title = QRectF(x, top, std::max(0.0, right - x), height);
    return g;
}

}  // namespace ondrake
