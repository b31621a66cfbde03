#pragma once

#include "SessionIdentities/StretchComparison.h"
#include "SessionIdentities/TabStrip.h"

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace ondrake {

// Where the actions of a reading may stand. An action's edges stand where the strip first or
// last differs from this poll, or slide from there along tabs alike; of the places a slide may
// take, only its ends and those where something tells the tabs apart (the active tab, a title)
// are worth trying, the others giving the same pages at a worse position. A block's other edge
// is found by the address of the tab it brings, never by trying every place. Every step is paid
// from the comparison's budget.
class ActionCandidates {
public:
    using Op = strip::Op;
    using Strip = strip::Strip;
    using Activity = strip::Activity;

    ActionCandidates(const StretchComparison &cmp, const WindowPages &pages, std::optional<std::size_t> activeTab)
        : cmp_(cmp), pages_(pages), m_(pages.tabs.size()), activeTab_(activeTab) {}

    // Which actions to list: opens and closes, and drags whose shorter block is as long as
    // these, at the least and at the most.
    struct Kinds {
        bool opensAndCloses = true;
        std::size_t fewestDragged = 0;
        std::size_t mostDragged = std::numeric_limits<std::size_t>::max();
        std::size_t mostOpened = std::numeric_limits<std::size_t>::max();
        std::size_t mostClosed = std::numeric_limits<std::size_t>::max();
        // The longest shorter block that a drag after this action may drag.
        std::size_t laterDragged = std::numeric_limits<std::size_t>::max();
        // Only those that pair each tab with a place of its page where the address is the same:
        // no reading that retitles a tab comes before the cheapest found.
        bool samePages = false;
        bool admits(const Op &op) const;
    };
    // Where the strip stops showing this poll's tabs from the start, after skipping up to
    // `skips` (at most two) differences, and where it starts showing them to the end.
    struct Edges {
        std::array<std::size_t, 3> head{};
        std::array<std::size_t, 3> tailStart{};  // in the strip
    };
    Edges edgesOf(const Strip &s, std::size_t skips) const;
    // The actions that may finish turning the strip into this poll, with up to `spare` tabs sent
    // to another address besides: those found from the start of the difference, or (`fromEnd`)
    // from its end. A drag may be found from either, and one side may be far cheaper to list.
    // Drags only of the `kinds` asked for; `e` the strip's edges.
    void last(const Strip &s, const Activity &active, const Edges &e, int spare, bool fromEnd, const Kinds &kinds,
              std::vector<Op> &out) const;
    // The first of several actions, of the `kinds` asked for: one that stands at the first
    // difference or at the last, or a drag whose blocks reach from one to the other. Whichever
    // comes second of two actions that stand apart, one of them stands at each end; a drag that
    // spans both ends, done first, leaves what the other action did inside one of its blocks.
    // With `spare` tabs sent elsewhere before it, at either end; `beforeLast` where one action
    // is left after it.
    void first(const Strip &s, const Activity &active, int spare, bool beforeLast, const Kinds &kinds, std::vector<Op> &out) const;
    // Every action whose edges stand inside the difference, or slide from it, the cheaper kinds
    // first, each handed to `visit` as it is found until that answers false or the budget is
    // spent: the first of three actions on a short difference, or of two where the places the
    // pages point to explain nothing.
    void everyNear(const Strip &s, const Activity &active, const std::function<bool(const Op &)> &visit) const;
    // What trying one first action takes, about: doing it, and finding and judging what finishes.
    static constexpr std::size_t kStepsToTry = 32;

    // A difference short enough to read as up to three actions: the tabs between the first and
    // the last difference, on either side.
    static constexpr std::size_t kShortDifference = 12;
    bool isShort(const Strip &s) const;

private:
    // Places worth trying in [lo, hi]: its ends, those beside where the active tab was and is,
    // `titled`, and where a title changes.
    void within(const Strip &s, std::size_t lo, std::size_t hi, std::size_t size, const Activity &active,
                std::span<const std::size_t> titled, std::vector<std::size_t> &out) const;
    std::array<std::size_t, 2> titledEnds(const Strip &s, std::ptrdiff_t shiftBy) const;
    void openOrClose(const Strip &s, const Activity &active, int spare, const Edges &e, std::vector<Op> &out) const;
    void drags(const Strip &s, const Activity &active, int spare, const Edges &e, bool fromEnd, const Kinds &kinds,
               std::vector<Op> &out) const;
    // What an action that explains this poll's tab `q` may be, seen from the start of the strip
    // or, mirrored, from its end: everything before `q` stands as it stood, or slid along tabs
    // alike, and the action brings the tab to q. A last action must leave the rest standing
    // (`last`: from where, with how many tabs sent elsewhere); a first one may stop anywhere,
    // also at the cuts `there`, and, with one action left after it, from `far` on the strip
    // shows this poll's tabs to the far end but for tabs sent elsewhere.
    struct Finish {
        std::size_t from = 0;
        int spare = 0;
    };
    void anchoredAt(const Strip &s, const Activity &active, bool mirrored, std::size_t q, std::optional<Finish> last,
                    std::span<const std::size_t> there, std::optional<std::size_t> far, const Kinds &kinds,
                    std::vector<Op> &out) const;

    const StretchComparison &cmp_;
    const WindowPages &pages_;
    std::size_t m_;
    std::optional<std::size_t> activeTab_;
    mutable std::vector<std::uint32_t> endSeen_{};    // by place: the mark of the block last offered an end there
    mutable std::uint32_t endMark_ = 0;
};

}  // namespace ondrake
