#include "ActionReading.h"

#include "SessionIdentities/ActionSearch.h"
#include "SessionIdentities/KeyedTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace ondrake {

std::vector<std::optional<std::size_t>> ActionReading::tabsOf(std::size_t places) const {
    std::vector<std::optional<std::size_t>> tabOf(places);
    std::size_t tab = 0;
    for (std::size_t s = 0; s < segmentCount_; ++s) {
        const auto &seg = segments_[s];
        if (!seg.opened)
            for (std::uint32_t k = 0; k < seg.length && seg.from + k < places; ++k) tabOf[seg.from + k] = tab + k;
        tab += seg.length;
    }
    for (std::size_t i = 0; i < reopenedCount_; ++i)
        if (const auto [place, t] = reopened_[i]; place < places) tabOf[place] = t;
    return tabOf;
}

bool ActionReading::reopens(bool place, std::size_t at) const {
    return std::any_of(reopened_.begin(), reopened_.begin() + std::ptrdiff_t(reopenedCount_),
                       [&](const auto &r) { return (place ? r.first : r.second) == at; });
}

// A tab reopened is no tab closed or opened alone, which another window's could pair with.
std::vector<std::size_t> ActionReading::closedAlone() const {
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < closedAloneCount_; ++i)
        if (!reopens(true, closedAlone_[i])) places.push_back(closedAlone_[i]);
    return places;
}

std::vector<std::size_t> ActionReading::openedAlone() const {
    std::vector<std::size_t> tabs;
    std::size_t tab = 0;
    for (std::size_t s = 0; s < segmentCount_; ++s) {
        if (segments_[s].opened && segments_[s].alone && !reopens(false, tab)) tabs.push_back(tab);
        tab += segments_[s].length;
    }
    return tabs;
}

bool ActionReading::sameTabsAs(const ActionReading &o) const {
    return segmentCount_ == o.segmentCount_ && reopenedCount_ == o.reopenedCount_ &&
           std::equal(reopened_.begin(), reopened_.begin() + std::ptrdiff_t(reopenedCount_), o.reopened_.begin()) &&
           std::equal(segments_.begin(), segments_.begin() + std::ptrdiff_t(segmentCount_), o.segments_.begin(), [](const Segment &a, const Segment &b) {
               return a.from == b.from && a.length == b.length && a.opened == b.opened && a.alone == b.alone;
           });
}

namespace {

using strip::Activity;
using strip::Op;
using strip::Strip;

}  // namespace

std::size_t ActionReader::fewestActions(const WindowPages &pages, std::span<const char> closedPlaces) {
    auto &once = scratch_.shownOnce;
    once.find(pages);
    rankOf_.assign(once.placeOf.size(), ShownOnce::kUnseen);
    // A page this system closed may be gone without an action: it tells nothing.
    const auto anchor = [&](std::uint32_t a) {
        const auto p = once.placeOf[a];
        return p < ShownOnce::kMany && once.tabOf[a] < ShownOnce::kMany && !(p < closedPlaces.size() && closedPlaces[p] != 0);
    };
    std::uint32_t rank = 0;
    for (const auto a : pages.tabAddresses)
        if (anchor(a)) rankOf_[a] = rank++;
    std::size_t parted = 0;
    std::optional<std::uint32_t> before;
    for (const auto a : pages.placeAddresses) {
        if (!anchor(a)) continue;
        parted += before && rankOf_[a] != *before + 1;
        before = rankOf_[a];
    }
    return (parted + 2) / 3;
}

std::size_t ActionReader::fewestByRuns(const WindowPages &pages, std::size_t most, const SearchBudget &budget) {
    const auto x = pages.placeAddresses;
    const auto y = pages.tabAddresses;
    const auto n = x.size();
    const auto m = y.size();
    std::size_t head = 0;
    while (head < std::min(n, m) && x[head] == y[head]) ++head;
    std::size_t tail = 0;
    while (head + tail < std::min(n, m) && x[n - 1 - tail] == y[m - 1 - tail]) ++tail;
    // Tabs a reading opens, but for reopened ones and tabs sent elsewhere: of each page (address
    // and title), as many as this poll shows more, and as many as kept tabs retitling within an
    // address may leave it short of: each page at most the fewer of its tabs and the address's
    // others, on one side, and what one page lacks another has, so half of it.
    std::optional<std::size_t> slack;
    const auto slackOf = [&] {
        budget.spend(2 * (n + m));
        struct Page {
            std::uint32_t address = 0;
            std::array<std::int64_t, 2> shown{};  // before, now
        };
        KeyedTable<Page> byPage;
        byPage.reset(n + m);
        std::vector<std::array<std::int64_t, 2>> all(pages.addresses(), {0, 0});
        const auto see = [&](std::uint32_t a, std::uint64_t title, std::size_t side) {
            auto &page = byPage[(std::uint64_t(a) * 0x9E3779B97F4A7C15ull ^ title) | 1];
            page.address = a;
            ++page.shown[side];
            ++all[a][side];
        };
        for (std::size_t p = 0; p < n; ++p) see(x[p], pages.places[p].titleHash, 0);
        for (std::size_t t = 0; t < m; ++t) see(y[t], pages.tabs[t].titleHash, 1);
        std::int64_t more = 0;
        std::vector<std::int64_t> retitled(all.size(), 0);
        byPage.each([&](const Page &page) {
            const auto [before, now] = page.shown;
            const auto [allBefore, allNow] = all[page.address];
            more += std::max<std::int64_t>(0, now - before);
            retitled[page.address] += std::max(std::min(before, allNow - now), std::min(now, allBefore - before));
        });
        for (const auto r : retitled) more += (r + 1) / 2;
        return std::size_t(more);
    };
    // Runs by a polynomial hash of their addresses, each from the sums before it: equal runs hash
    // alike, and runs that differ but hash alike only make the bound lower. So do runs counted
    // in one cell of a table by some bits of their hash, which keeps the table a plain array.
    // Runs that lie in the shared head or tail stand on both sides alike: the sums start and end
    // within k of them.
    constexpr std::size_t kLongest = 16;
    constexpr std::uint64_t kBase = 0x9E3779B97F4A7C15ull;
    const auto start = head >= kLongest ? head - kLongest : 0;
    auto &tables = runTables_;
    const auto sums = [&](std::span<const std::uint32_t> side, std::size_t end, std::vector<std::uint64_t> &sum) {
        sum.assign(end - start + 1, 0);
        for (std::size_t i = start; i < end; ++i) sum[i - start + 1] = sum[i - start] * kBase + (side[i] + 1) * 0xFF51AFD7ED558CCDull;
    };
    const auto endX = n - tail + std::min(tail, kLongest);
    const auto endY = m - tail + std::min(tail, kLongest);
    bool summed = false;
    auto &counts = tables.counts;  // how many more times this poll shows the runs of each cell than the last
    std::size_t fewest = 0;
    for (const std::size_t k : {std::size_t(2), std::size_t(5), kLongest}) {
        const auto from = std::max(start, head >= k - 1 ? head - (k - 1) : 0);
        const auto end = std::array{n - tail + std::min(tail, k - 1), m - tail + std::min(tail, k - 1)};
        const auto runs = [&](std::size_t side) { return end[side] >= from + k ? end[side] - from - k + 1 : 0; };
        const auto perAction = 3 * (k - 1);
        if (runs(1) <= perAction * most) continue;
        if (!summed) {
            budget.spend(endX + endY - 2 * start);
            sums(x, endX, tables.sums[0]);
            sums(y, endY, tables.sums[1]);
            summed = true;
        }
        std::uint64_t power = 1;
        for (std::size_t j = 0; j < k; ++j) power *= kBase;
        const auto cells = std::bit_ceil(std::max<std::size_t>(64, 2 * (runs(0) + runs(1))));
        const auto shift = 64 - std::bit_width(cells - 1);
        counts.assign(cells, 0);
        for (const std::size_t side : {0, 1}) {
            budget.spend(runs(side));
            const auto &s = tables.sums[side];
            const std::int32_t more = side == 1 ? 1 : -1;
            for (std::size_t i = from - start; i + k <= end[side] - start; ++i) counts[std::size_t((s[i + k] - s[i] * power) >> shift)] += more;
        }
        std::size_t excess = 0;
        for (const auto more : counts) excess += std::size_t(std::max(0, more));
        // The slack is at least the tabs this poll shows more than the last: where that alone
        // leaves no more than `most` actions, the slack need not be counted over the window.
        if (excess <= perAction * most + (m > n ? m - n : 0)) continue;
        if (!slack) slack = slackOf();
        if (excess > *slack) fewest = std::max(fewest, (excess - *slack + perAction - 1) / perAction);
    }
    return fewest;
}

SearchBudget ActionReader::budgetFor(std::size_t tabs) { return SearchBudget(kStepsForAShortDifference + kStepsPerTab * tabs); }

std::vector<ActionReading> ActionReader::read(const WindowPages &pages, WindowFocus focus, const SearchBudget &budget) {
    const auto n = pages.places.size();
    const auto m = pages.tabs.size();
    if (n == 0 || m == 0 || n > std::numeric_limits<std::uint32_t>::max() || m > std::numeric_limits<std::uint32_t>::max()) return {};
    // The active place as a plain number, past the places when unknown.
    const auto activePlace = focus.activePlace && *focus.activePlace < n ? *focus.activePlace : n;
    if (focus.activeTab && *focus.activeTab >= m) focus.activeTab.reset();

    if (budget.exhausted()) return {};
    const StretchComparison cmp(tables_, pages, budget);
    scratch_.trim();
    Search search(cmp, pages, focus, scratch_);
    search.keepAlternatives(focus.mayHaveLeft, focus.mayHaveCome);
    const auto closed = [&](std::size_t p) { return p < focus.closedPlaces.size() && focus.closedPlaces[p] != 0; };
    std::size_t closedCount = 0;
    for (std::size_t p = 0; p < n; ++p) closedCount += closed(p);

    struct Start {
        Strip strip;
        Activity active;
        std::size_t closedKept = 0;
    };
    std::vector<Start> starts;
    // First as the browser should have done what this system asked: its closed tabs gone, and
    // the tab after an active one among them active, or the one before when none is left after.
    if (closedCount > 0 && closedCount < n) {
        Start start;
        bool fits = true;
        std::size_t kept = 0;
        std::optional<std::size_t> active;
        for (std::size_t p = 0; p < n && fits; ++p) {
            if (closed(p)) continue;
            if (activePlace < n && !active && p >= activePlace) active = kept;
            fits = start.strip.append(std::uint32_t(p));
            ++kept;
        }
        if (fits) {
            if (activePlace < n) {
                start.active.any = false;
                const auto at = active.value_or(kept - 1);
                start.active.add(at, at + 1);
            }
            starts.push_back(start);
        }
    }
    // Then as the browser may not have done it yet.
    {
        Start start;
        start.strip.push({0, std::uint32_t(n), false, false});
        if (activePlace < n) {
            start.active.any = false;
            start.active.add(activePlace, activePlace + 1);
        }
        start.closedKept = closedCount;
        starts.push_back(start);
    }
    // Fewest actions first: a reading of fewer is always the cheaper, so the search stops at the
    // first number of actions that explains the poll.
    const bool shortDifference = std::any_of(starts.begin(), starts.end(), [&](const Start &s) { return search.candidates().isShort(s.strip); });
    const int most = shortDifference ? 3 : 2;
    budget.spend(n + m);
    auto fewest = fewestActions(pages, focus.closedPlaces);
    if (fewest <= std::size_t(most) && closedCount == 0) fewest = std::max(fewest, fewestByRuns(pages, std::size_t(most), budget));
    if (fewest > std::size_t(most)) return {};
    search.allow(most);
    // A search cut short answers with the cheapest reading it found where its actions alone
    // explain every page, which a line-up cannot promise. One that sends a tab elsewhere patches
    // what its actions do not explain, as a reading of one more action might instead: there the
    // line-up decides.
    for (int level = 0; level <= most; ++level) {
        if (level == 3) budget.grant(kStepsForAThirdAction);
        for (const auto &start : starts) search.level(start.strip, start.active, start.closedKept, level);
        if (budget.exhausted()) {
            if (search.best && search.best->navigations > 0) search.best.reset();
            break;
        }
        if (search.best && search.best->reading.cost().total < std::uint64_t(level + 1) * ReadingCost::kAction) break;
    }
    if (!search.best || !search.holds(*search.best)) return {};
    search.countRetitles(*search.best);
    search.pairReopened(*search.best);

    std::vector<ActionReading> readings{search.best->reading};
    const auto &bestCost = search.best->reading.cost();
    for (auto &[key, found] : search.byAddress) {
        const auto &cost = found.reading.cost();
        if (cost.actions != bestCost.actions || cost.keptClosed != bestCost.keptClosed || !search.holds(found)) continue;
        search.pairReopened(found);
        if (std::any_of(readings.begin(), readings.end(), [&](const ActionReading &r) { return r.sameTabsAs(found.reading); })) continue;
        search.countRetitles(found);
        readings.push_back(found.reading);
    }
    return readings;
}

}  // namespace ondrake
