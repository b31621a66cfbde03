#pragma once

#include "SessionIdentities/OwedActions.h"
#include "SessionIdentities/ReadingCost.h"
#include "SessionIdentities/StretchComparison.h"
#include "SessionIdentities/TabStrip.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ondrake {

// What a window's two polls say beyond their pages: which tab was active at the last one, which
// is active now, and which of the last poll's tabs this system has just closed.
struct WindowFocus {
    std::optional<std::size_t> activePlace;  // among the last poll's tabs
    std::optional<std::size_t> activeTab;    // among this poll's
    std::span<const char> closedPlaces;      // empty, or a flag for each place
    // The addresses, ascending, a tab of which this window lost and another gained, so that it
    // may have left for there; and those it gained and another lost.
    std::span<const std::uint32_t> mayHaveLeft;
    std::span<const std::uint32_t> mayHaveCome;
};

// One way a window changed between two polls by what a person did in the browser, as the
// browser does it: opening a tab or a block, in front (its first or last tab made active) or behind;
// closing one (the active one among them hands on to the tab after them, or before them when they
// were last); a tab going to another address where it stands; dragging a tab or a block past its
// neighbours (the active tab kept, or a tab dragged alone made active); activating another tab.
// A tab dragged to another window reads, in each, as a close and an open. What a page does by
// itself where it stands (a new title at the same address) is no action, but is counted.
class ActionReading {
public:
    const ReadingCost &cost() const { return cost_; }
    // The tab each place stands at now; none for a place that closed and was not reopened.
    std::vector<std::optional<std::size_t>> tabsOf(std::size_t places) const;
    // Places closed alone and tabs opened alone: either may be a tab dragged between windows.
    std::vector<std::size_t> closedAlone() const;
    std::vector<std::size_t> openedAlone() const;

    using Segment = strip::Segment;
    static constexpr std::size_t kMostSegments = strip::kMostSegments;
    bool sameTabsAs(const ActionReading &o) const;

private:
    friend class ActionReader;
    std::array<Segment, kMostSegments> segments_{};
    std::size_t segmentCount_ = 0;
    std::array<std::uint32_t, 3> closedAlone_{};
    std::size_t closedAloneCount_ = 0;
    // A tab opened onto the page of one the same actions closed is rather that tab, reopened:
    // (place, tab).
    std::array<std::pair<std::uint32_t, std::uint32_t>, 3> reopened_{};
    std::size_t reopenedCount_ = 0;
    bool reopens(bool place, std::size_t at) const;  // whether that place, or tab, is reopened
    ReadingCost cost_;
};

// Reads a window's change as the cheapest few actions that explain it: up to two on any
// window, up to three where the difference is short. Of readings that cost the same, the one
// that pairs the earlier places with the earlier tabs; after it, for each address a reading of
// as many actions closes or opens one tab of alone, the cheapest such, so that polls of several
// windows can be read together. Nothing when no reading fits; where the search ran out of its
// budget (which the budget then tells), the cheapest it found that sends no tab elsewhere, if
// any. The tables it needs are kept from one read to the next.
class ActionReader {
public:
    // What the readings of one poll may spend together. Every unit of work is a step (a
    // comparison, a lookup, an action offered or judged, a tab a reading closes or opens), so
    // that steps are time: a few for each tab the poll and the last one show, and, once,
    // whatever the windows, a few milliseconds for a search of two actions. A window whose
    // difference is short enough for a third action gets twice as many again when it comes to
    // it, as each action multiplies the readings to try. The poll runs on the main thread, so
    // the whole stays within a frame.
    static constexpr std::size_t kStepsPerTab = 8;
    static constexpr std::size_t kStepsForAShortDifference = std::size_t(1) << 19;
    static constexpr std::size_t kStepsForAThirdAction = 2 * kStepsForAShortDifference;
    static SearchBudget budgetFor(std::size_t tabs);

    std::vector<ActionReading> read(const WindowPages &pages, WindowFocus focus, const SearchBudget &budget);
    // How many actions a reading takes at the least, where that may be more than `most` (else
    // as little as nothing): of the addresses k tabs at a time, the runs this poll shows more
    // often than the last. A reading keeps every run inside a stretch it keeps; each action cuts
    // at most three edges, each spoiling k - 1 runs; a tab sent elsewhere spoils k; a tab opened,
    // one. Opened tabs are reopened ones (actions), or sent elsewhere, or more of a page than the
    // last poll showed, or those of a page that kept tabs retitling left short: so the runs past
    // that slack take 3(k - 1) an action.
    std::size_t fewestByRuns(const WindowPages &pages, std::size_t most, const SearchBudget &budget);

private:
    class Search;
    // How many actions it takes at the least: of the pages each poll shows once (by address),
    // those that stood side by side and no longer do, a third of them, as an action parts at
    // most three such pairs.
    std::size_t fewestActions(const WindowPages &pages, std::span<const char> closedPlaces);
    StretchComparison::Tables tables_;
    std::vector<std::uint32_t> rankOf_;  // by address shown once on each side: its rank among this poll's such tabs
    // The search's lists, kept from one read to the next, as a first action's may be long: the
    // actions to try at each depth, and those ranked. One grown past what most searches take is
    // let go before the next read, so that one large change does not keep its memory for good.
    struct Ranked {
        std::uint64_t cost;
        strip::Op op;
    };
    struct Scratch {
        static constexpr std::size_t kKept = std::size_t(1) << 16;
        std::vector<std::vector<strip::Op>> actions;
        std::vector<Ranked> ranked;
        ShownOnce shownOnce;
        OwedActions owed;
        void trim() {
            for (auto &list : actions)
                if (list.capacity() > kKept) list = std::vector<strip::Op>();
            if (ranked.capacity() > kKept) ranked = std::vector<Ranked>();
        }
    };
    Scratch scratch_;
    // The bound's tables, kept from one read to the next: a window's may be large.
    struct RunTables {
        std::array<std::vector<std::uint64_t>, 2> sums;
        std::vector<std::int32_t> counts;
    };
    RunTables runTables_;
};

}  // namespace ondrake
