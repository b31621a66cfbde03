/*
 * Applies one sidebar click to the selection. Command toggles a single id and moves the anchor to
 * it, shift replaces the selection with the shown range from the anchor to the clicked row, and a
 * plain click selects that row alone and anchors there.
 */
#include "TabSelection.h"

#include <algorithm>

namespace ondrake {

void TabSelection::click(const QString &id, SidebarModifiers modifiers, const std::vector<QString> &visibleIDs) {
    if (modifiers.contains(SidebarModifiers::command())) {
        if (!ids.erase(id)) ids.insert(id);
        anchor = id;
    } else if (modifiers.contains(SidebarModifiers::shift())) {
        extend(id, visibleIDs);
    } else {
        ids = {id};
        anchor = id;
    }
}

void TabSelection::extend(const QString &id, const std::vector<QString> &visibleIDs) {
    const auto position = [&](const QString &wanted) { return std::find(visibleIDs.begin(), visibleIDs.end(), wanted); };
    if (anchor) {
        const auto from = position(*anchor);
        const auto to = position(id);
        if (from != visibleIDs.end() && to != visibleIDs.end()) {
            // minmax orders the two iterators, so a range picked upward works too, and high + 1
            // includes the far end: anchor at position 4 and a click at 1 select positions 1
            // through 4, with the anchor left at 4.
            const auto [low, high] = std::minmax(from, to);
            ids = SharedTextSet(low, high + 1);
            return;
        }
    }
    ids = {id};
    anchor = id;
}

}  // namespace ondrake
