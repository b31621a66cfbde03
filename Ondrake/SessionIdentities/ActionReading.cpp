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

bool ActionReader::Search::earlierPlaces(const ActionReading &a, const ActionReading &b) const {
    struct Kept {
        std::size_t place, tab, length;
    };
    using Stretches = std::array<Kept, ActionReading::kMostSegments>;
    const auto kept = [&](const ActionReading &r, Stretches &out) {
        std::size_t count = 0;
        std::size_t tab = 0;
        for (std::size_t i = 0; i < r.segmentCount_; ++i) {
            const auto &seg = r.segments_[i];
            if (!seg.opened && seg.from < n_) out[count++] = {seg.from, tab, std::min<std::size_t>(seg.length, n_ - seg.from)};
            tab += seg.length;
        }
        std::sort(out.begin(), out.begin() + std::ptrdiff_t(count), [](const Kept &x, const Kept &y) { return x.place < y.place; });
        return count;
    };
    Stretches sa{};
    Stretches sb{};
    const auto na = kept(a, sa);
    const auto nb = kept(b, sb);
    constexpr auto kNone = std::numeric_limits<std::size_t>::max();
    std::size_t ia = 0;
    std::size_t ib = 0;
    for (std::size_t p = 0; p < n_;) {
        while (ia < na && sa[ia].place + sa[ia].length <= p) ++ia;
        while (ib < nb && sb[ib].place + sb[ib].length <= p) ++ib;
        const bool inA = ia < na && sa[ia].place <= p;
        const bool inB = ib < nb && sb[ib].place <= p;
        if (!inA && !inB) {
            p = std::min(ia < na ? sa[ia].place : kNone, ib < nb ? sb[ib].place : kNone);
            continue;
        }
        if (inA != inB) return inA;
        const auto ta = sa[ia].tab + (p - sa[ia].place);
        const auto tb = sb[ib].tab + (p - sb[ib].place);
        if (ta != tb) return ta < tb;
        p = std::min(sa[ia].place + sa[ia].length, sb[ib].place + sb[ib].length);
    }
    return false;
}

std::uint32_t ActionReader::Search::countClosed(const Strip &start, const Strip &now, std::size_t &closed) const {
    const auto mark = ++closedMark_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;  // [from, to)
    for (std::size_t i = 0; i < now.count(); ++i)
        if (!now[i].opened) kept.emplace_back(now[i].from, now[i].from + now[i].length);
    std::sort(kept.begin(), kept.end());
    closed = 0;
    const auto add = [&](std::uint32_t p) {
        ++closedCount(placePage(p), mark);
        ++closed;
    };
    for (std::size_t i = 0; i < start.count(); ++i) {
        auto p = start[i].from;
        const auto end = start[i].from + start[i].length;
        for (const auto &[from, to] : kept) {
            if (to <= p || from >= end) continue;
            for (; p < from; ++p) add(p);
            p = std::max(p, to);
        }
        for (; p < end; ++p) add(p);
    }
    cmp_.budget().spend(closed);
    return mark;
}

void ActionReader::Search::pairReopened(Found &f) const {
    auto &r = f.reading;
    r.reopenedCount_ = 0;
    if (f.reopens == 0) return;
    std::vector<bool> kept(n_, false);
    std::vector<std::uint32_t> opened;
    std::uint32_t t = 0;
    for (std::size_t i = 0; i < r.segmentCount_; ++i) {
        const auto &seg = r.segments_[i];
        for (std::uint32_t k = 0; k < seg.length; ++k) {
            if (seg.opened) opened.push_back(t + k);
            else kept[seg.from + k] = true;
        }
        t += seg.length;
    }
    std::vector<std::uint32_t> closed;
    for (std::size_t i = 0; i < f.start.count(); ++i)
        for (auto p = f.start[i].from; p < f.start[i].from + f.start[i].length; ++p)
            if (!kept[p] && !(p < closedPlaces_.size() && closedPlaces_[p] != 0)) closed.push_back(p);
    std::vector<bool> taken(closed.size(), false);
    for (const auto tab : opened) {
        if (r.reopenedCount_ == r.reopened_.size()) return;
        for (std::size_t c = 0; c < closed.size(); ++c)
            if (!taken[c] && placePage(closed[c]) == tabPage(tab)) {
                taken[c] = true;
                r.reopened_[r.reopenedCount_++] = {closed[c], tab};
                break;
            }
    }
}

std::pair<std::size_t, std::size_t> ActionReader::Search::retitles(const ActionReading &r) const {
    // The kinds of the stretch with the most, and of the others' those it lacks.
    std::array<const StretchRetitles *, ActionReading::kMostSegments> kept{};
    std::size_t count = 0;
    std::size_t tabs = 0;
    std::size_t t = 0;
    for (std::size_t i = 0; i < r.segmentCount_; ++i) {
        const auto &seg = r.segments_[i];
        if (!seg.opened) {
            kept[count] = &retitlesOf(seg.from, t, seg.length);
            tabs += kept[count++]->tabs;
        }
        t += seg.length;
    }
    const auto most = std::max_element(kept.begin(), kept.begin() + std::ptrdiff_t(count),
                                       [](const StretchRetitles *a, const StretchRetitles *b) { return a->kinds.size() < b->kinds.size(); });
    if (most == kept.begin() + std::ptrdiff_t(count)) return {0, tabs};
    const auto &base = (*most)->kinds;
    otherKinds_.clear();
    for (std::size_t i = 0; i < count; ++i)
        if (kept[i] != *most) otherKinds_.insert(otherKinds_.end(), kept[i]->kinds.begin(), kept[i]->kinds.end());
    cmp_.budget().spend(count + otherKinds_.size());
    std::sort(otherKinds_.begin(), otherKinds_.end());
    otherKinds_.erase(std::unique(otherKinds_.begin(), otherKinds_.end()), otherKinds_.end());
    const auto lacking = std::count_if(otherKinds_.begin(), otherKinds_.end(),
                                       [&](std::uint64_t kind) { return !std::binary_search(base.begin(), base.end(), kind); });
    return {base.size() + std::size_t(lacking), tabs};
}

auto ActionReader::Search::retitlesOf(std::uint32_t from, std::size_t t, std::uint32_t length) const -> const StretchRetitles & {
    const auto [at, fresh] = stretchRetitles_.try_emplace({from, std::uint32_t(t), length});
    auto &out = at->second;
    cmp_.hashPages();
    if (!fresh || cmp_.sameStretch(from, t, length, true)) return out;
    for (std::size_t k = 0; k < length; ++k) {
        k += cmp_.common(from + k, t + k, length - k, true);
        if (k >= length) break;
        const auto address = pages_.placeAddresses[from + k];
        const auto was = pages_.places[from + k].titleHash;
        const auto now = pages_.tabs[t + k].titleHash;
        if (address != pages_.tabAddresses[t + k]) continue;
        ++out.tabs;
        out.kinds.push_back((std::uint64_t(address) * 0x9E3779B97F4A7C15ull ^ was * 0xC2B2AE3D27D4EB4Full ^ (now * 0xFF51AFD7ED558CCDull)) | 1);
    }
    cmp_.budget().spend(out.tabs);
    std::sort(out.kinds.begin(), out.kinds.end());
    out.kinds.erase(std::unique(out.kinds.begin(), out.kinds.end()), out.kinds.end());
    return out;
}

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
        if (excess <= perAction * most) continue;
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
