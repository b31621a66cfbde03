#pragma once

#include "SessionIdentities/StretchComparison.h"
#include "SessionIdentities/TabStrip.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace ondrake {

// Of each address, the one place and the one tab that show it: kUnseen where none does, kMany
// where several do. Found once a read, for the bounds that read the pages each poll shows once.
struct ShownOnce {
    static constexpr auto kUnseen = std::numeric_limits<std::uint32_t>::max();
    static constexpr auto kMany = kUnseen - 1;
    std::vector<std::uint32_t> placeOf, tabOf;  // by address
    void find(const WindowPages &pages);
};

// How many actions a reading still takes from a strip part-way through, where every action left
// must be one it does to the strip: none sends a tab elsewhere, activates one, or opens a tab
// onto the page of one it closes.
//
// A place is pinned where its address stands once in each poll under one page (and this system
// did not close it): closing it would reopen that page, so it stays, and stays that tab. A close
// takes tabs between pinned places only; an open, tabs this poll shows between pinned ones. So:
// - each stretch between pinned places that holds a place of an address this poll does not show
//   takes a close; a close ends at most one such stretch, a drag joins at most two;
// - each stretch of this poll between pinned tabs that holds a tab of an address the last poll
//   did not show takes a run of opened tabs; an open or a drag adds at most one;
// - a drag puts right at most three places where the pinned places stand out of this poll's order,
//   counting the first and the last where they are not this poll's first and last.
// Where the active tab is pinned, not yet active, right after the pinned place it follows in this
// poll and before some pinned place, activity gets there only by a drag of it across a pinned
// place, or by closing tabs put right before it, which this poll does not show there: by a close
// more, or by putting them there with a drag that does nothing else.
class OwedActions {
public:
    // For a poll of a window; the tables are kept from one to the next.
    void prepare(const WindowPages &pages, const ShownOnce &once, std::span<const char> closedByThisSystem,
                 std::optional<std::size_t> activeTab);
    // Known besides: whether a close, or an open, is still to come.
    std::size_t atLeast(const strip::Strip &s, const strip::Activity &active, bool closes = false, bool opens = false) const;
    // Whether it may be more than nothing.
    bool tells() const { return tells_; }

private:
    static constexpr auto kNone = std::numeric_limits<std::uint32_t>::max();
    bool mustMove(const strip::Strip &s, const strip::Activity &active) const;
    bool isPinned(std::uint32_t p) const { return rank_[p] != kNone; }

    std::size_t freshTabs_ = 0;    // of addresses the last poll did not show
    std::size_t freshGroups_ = 0;  // stretches between pinned tabs holding one
    std::size_t pinnedCount_ = 0;
    std::vector<std::uint32_t> pinnedPlace_;     // by tab
    std::vector<char> vanished_;                 // by place: of an address this poll does not show
    std::vector<std::uint32_t> rank_;            // by pinned place: its tab among the pinned tabs
    std::vector<std::uint32_t> pinnedBefore_;    // by place, for each of these: how many before it
    std::vector<std::uint32_t> breaksBefore_;    //   pinned places out of order after the one before
    std::vector<std::uint32_t> runsBefore_;      //   vanished places first since the last pinned one
    std::vector<std::uint32_t> firstPinned_;     // by place: the first pinned one from it on
    std::vector<std::uint32_t> lastPinned_;      //   the last pinned one before it
    std::vector<std::uint32_t> firstMarked_;     //   the first pinned or vanished one from it on
    std::vector<std::uint32_t> lastMarked_;      //   the last pinned or vanished one before it
    std::optional<std::uint32_t> target_;        // the pinned place the active tab must be
    std::uint32_t follows_ = kNone;              // the pinned place right before it in this poll
    bool last_ = false;                          // whether it is this poll's last tab
    bool tells_ = false;
};

}  // namespace ondrake
