/*
 * Carries out the search for the cheapest readings of a window's change. Each depth of `level`
 * starts from the last poll's strip of places and hands chosen actions to `evaluate`, which
 * applies them, checks the result against this poll's tabs and prices it before passing it to
 * `consider`. Along the way `kindsToList`, `lastKinds`, `unbalanced` and `stillToBalance` bound
 * which actions are worth listing against the cheapest reading found so far, and `firstVisit`
 * drops states already reached as cheaply at the same depth. Every pass spends from the
 * comparison's shared budget, and the per-address balances, stretch retitles and visited sets are
 * cached on the search between calls.
 */
#include "SessionIdentities/ActionSearch.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>
#include <utility>

namespace ondrake {

namespace {

using strip::Activity;
using strip::Op;
using strip::Strip;

}  // namespace

// Tie-break between equal-cost readings: walks the last poll's places in order, and at the first
// place where the two differ, the reading that keeps it, or keeps it at an earlier tab, comes
// first. For example, if a keeps places 0..2 at tabs 0..2 and b keeps place 0 at tab 1, then at p
// = 0 ta = 0 and tb = 1, so a is earlier.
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
            // Only kept stretches that begin among the last poll's places count, clipped at n_.
            // Tab positions accumulate over opened segments too, so `tab` is where the stretch now
            // stands.
            if (!seg.opened && seg.from < n_) out[count++] = {seg.from, tab, std::min<std::size_t>(seg.length, n_ - seg.from)};
            tab += seg.length;
        }
        // Sorting by place lets the walk below advance both lists together without rescanning.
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
    // When both lists are used up, both candidates are kNone, so p jumps past n_ and the loop ends
    // with the readings equal.
    for (std::size_t p = 0; p < n_;) {
        while (ia < na && sa[ia].place + sa[ia].length <= p) ++ia;
        while (ib < nb && sb[ib].place + sb[ib].length <= p) ++ib;
        const bool inA = ia < na && sa[ia].place <= p;
        const bool inB = ib < nb && sb[ib].place <= p;
        if (!inA && !inB) {
            p = std::min(ia < na ? sa[ia].place : kNone, ib < nb ? sb[ib].place : kNone);
            continue;
        }
        // Keeping a place the other reading does not keep decides the order.
        if (inA != inB) return inA;
        const auto ta = sa[ia].tab + (p - sa[ia].place);
        const auto tb = sb[ib].tab + (p - sb[ib].place);
        if (ta != tb) return ta < tb;
        // Within overlapping stretches both readings move tab by tab alike, so the rest of the
        // overlap can be skipped at once.
        p = std::min(sa[ia].place + sa[ia].length, sb[ib].place + sb[ib].length);
    }
    return false;
}

// Each place of `start` that `now` does not keep, in order.
template <typename Each>
void ActionReader::Search::eachClosed(const Strip &start, const Strip &now, const Each &each) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;  // [from, to)
    for (std::size_t i = 0; i < now.count(); ++i)
        if (!now[i].opened) kept.emplace_back(now[i].from, now[i].from + now[i].length);
    std::sort(kept.begin(), kept.end());
    // For each of start's segments, p runs from its first place to its end and is handed to `each`
    // except where a kept interval covers it. The intervals are sorted, so p only ever moves
    // forward.
    for (std::size_t i = 0; i < start.count(); ++i) {
        auto p = start[i].from;
        const auto end = start[i].from + start[i].length;
        for (const auto &[from, to] : kept) {
            if (to <= p || from >= end) continue;
            for (; p < from; ++p) each(p);
            p = std::max(p, to);
        }
        for (; p < end; ++p) each(p);
    }
}

std::uint32_t ActionReader::Search::countClosed(const Strip &start, const Strip &now, std::size_t &closed) const {
    // A fresh mark for each call, under which this call's per-page close counts are taken; it is
    // returned so callers can read those same counts.
    const auto mark = ++closedMark_;
    closed = 0;
    eachClosed(start, now, [&](std::uint32_t p) {
        ++closedCount(placePage(p), mark);
        ++closed;
    });
    cmp_.budget().spend(closed);
    return mark;
}

// Recounts the navigations of a found reading over every kept tab, with no cap, and confirms that
// they match the count stored when the reading was judged.
bool ActionReader::Search::holds(const Found &f) const {
    const auto &r = f.reading;
    Strip now;
    for (std::size_t i = 0; i < r.segmentCount_; ++i) now.push(r.segments_[i]);
    const ClosedPages closed(*this, f.start, now);
    int navigations = 0;
    std::size_t t = 0;
    for (std::size_t i = 0; i < r.segmentCount_; ++i) {
        const auto &seg = r.segments_[i];
        if (!seg.opened)
            for (std::uint32_t k = 0; k < seg.length; ++k)
                navigations += pages_.placeAddresses[seg.from + k] != pages_.tabAddresses[t + k] || unnatural(seg.from + k, t + k, closed);
        t += seg.length;
    }
    return navigations == f.navigations;
}

// Greedily pairs each opened tab, left to right, with the first unpaired closed place showing the
// same page. Places this system closed itself (flagged in closedPlaces_) are left out, and at most
// three pairs are kept. For example, if places 4 and 6 close and tabs 2 and 5 open on 6's and 4's
// pages, the pairs are (6, 2) and (4, 5).
void ActionReader::Search::pairReopened(Found &f) const {
    auto &r = f.reading;
    r.reopenedCount_ = 0;
    // A reading priced with no reopens keeps the list empty, so no work is done.
    if (f.reopens == 0) return;
    Strip now;
    std::vector<std::uint32_t> opened;
    std::uint32_t t = 0;
    for (std::size_t i = 0; i < r.segmentCount_; ++i) {
        const auto &seg = r.segments_[i];
        now.push(seg);
        for (std::uint32_t k = 0; seg.opened && k < seg.length; ++k) opened.push_back(t + k);
        t += seg.length;
    }
    std::vector<std::uint32_t> closed;
    eachClosed(f.start, now, [&](std::uint32_t p) {
        if (!(p < closedPlaces_.size() && closedPlaces_[p] != 0)) closed.push_back(p);
    });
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

// Returns the number of distinct retitle kinds across all kept stretches, plus the tabs that
// retitled. If any single stretch already has more kinds than upTo, its count is returned at once,
// together with the tabs seen so far.
std::pair<std::size_t, std::size_t> ActionReader::Search::retitles(const ActionReading &r, std::size_t upTo) const {
    // The kinds of the stretch with the most, and of the others' those it lacks.
    std::array<const StretchRetitles *, ActionReading::kMostSegments> kept{};
    std::size_t count = 0;
    std::size_t tabs = 0;
    std::size_t t = 0;
    for (std::size_t i = 0; i < r.segmentCount_; ++i) {
        const auto &seg = r.segments_[i];
        if (!seg.opened) {
            kept[count] = &retitlesOf(seg.from, t, seg.length, upTo);
            tabs += kept[count]->tabs;
            if (kept[count++]->kinds.size() > upTo) return {kept[count - 1]->kinds.size(), tabs};
        }
        t += seg.length;
    }
    const auto most = std::max_element(kept.begin(), kept.begin() + std::ptrdiff_t(count),
                                       [](const StretchRetitles *a, const StretchRetitles *b) { return a->kinds.size() < b->kinds.size(); });
    // No kept stretch at all means nothing retitled.
    if (most == kept.begin() + std::ptrdiff_t(count)) return {0, tabs};
    const auto &base = (*most)->kinds;
    otherKinds_.clear();
    for (std::size_t i = 0; i < count; ++i)
        if (kept[i] != *most) otherKinds_.insert(otherKinds_.end(), kept[i]->kinds.begin(), kept[i]->kinds.end());
    cmp_.budget().spend(count + otherKinds_.size());
    std::sort(otherKinds_.begin(), otherKinds_.end());
    otherKinds_.erase(std::unique(otherKinds_.begin(), otherKinds_.end()), otherKinds_.end());
    // The union of all kinds is the largest stretch's set plus what the others add outside it.
    // This saves sorting the largest set again, which `retitlesOf` left sorted and distinct.
    const auto lacking = std::count_if(otherKinds_.begin(), otherKinds_.end(),
                                       [&](std::uint64_t kind) { return !std::binary_search(base.begin(), base.end(), kind); });
    return {base.size() + std::size_t(lacking), tabs};
}

// Cached per (place, tab, length). A kind hashes a tab's address with its old and new titles, so
// the same retitle in two stretches counts once.
auto ActionReader::Search::retitlesOf(std::uint32_t from, std::size_t t, std::uint32_t length, std::size_t upTo) const
    -> const StretchRetitles & {
    const auto [at, fresh] = stretchRetitles_.try_emplace({from, std::uint32_t(t), length});
    auto &out = at->second;
    // An entry is reused if it was computed whole, or if it already proves more than upTo kinds. A
    // partial entry asked about a larger upTo is recomputed.
    if (!fresh && (out.whole || out.kinds.size() > upTo)) return out;
    out = {};
    out.whole = true;
    cmp_.hashPages();
    if (cmp_.sameStretch(from, t, length, true)) return out;
    const auto distinct = [&] {
        std::sort(out.kinds.begin(), out.kinds.end());
        out.kinds.erase(std::unique(out.kinds.begin(), out.kinds.end()), out.kinds.end());
        return out.kinds.size();
    };
    std::size_t unique = 0;
    for (std::size_t k = 0; k < length; ++k) {
        // Skips the run of identical pages, landing on the next tab that differs; the loop's own
        // ++k then steps past it.
        k += cmp_.common(from + k, t + k, length - k, true);
        if (k >= length) break;
        const auto address = pages_.placeAddresses[from + k];
        const auto was = pages_.places[from + k].titleHash;
        const auto now = pages_.tabs[t + k].titleHash;
        // A changed address is a navigation, not a retitle, and is priced elsewhere.
        if (address != pages_.tabAddresses[t + k]) continue;
        ++out.tabs;
        cmp_.budget().spend();
        out.kinds.push_back((std::uint64_t(address) * 0x9E3779B97F4A7C15ull ^ was * 0xC2B2AE3D27D4EB4Full ^ (now * 0xFF51AFD7ED558CCDull)) | 1);
        // Made unique whenever the kinds found may have doubled since, to tell when they pass `upTo`.
        if (upTo != kEvery && out.kinds.size() > std::max(2 * unique, upTo)) {
            cmp_.budget().spendSorting(out.kinds.size());
            // Deduplicating only once the list has doubled past the last distinct count keeps the
            // sorting cost linear over the loop. For example, with upTo 3, sorting happens at 4
            // entries, and if 2 are distinct, again at 5.
            if ((unique = distinct()) > upTo) {
                out.whole = false;
                return out;
            }
        }
    }
    distinct();
    return out;
}

// Judges one sequence of actions from `start`. It prices the actions, the places kept closed,
// navigations, an activation and reopens. It drops the reading if it cannot reach this poll's m_
// tabs, exceeds most() actions, or cannot beat or usefully tie the best found.
void ActionReader::Search::evaluate(const Strip &start, const Activity &startActive, std::span<const Op> ops, std::size_t closedKept) {
    Strip s = start;
    Activity active = startActive;
    Found f;
    auto &r = f.reading;
    std::uint64_t total = std::uint64_t(closedKept) * ReadingCost::kKeptClosed;
    for (const auto &op : ops) {
        // An action that does not apply to the current strip ends this sequence.
        if (!strip::apply(s, active, op, r.closedAlone_, r.closedAloneCount_)) return;
        total += ReadingCost::of(op);
    }
    cmp_.budget().spend(s.count() + ops.size());
    if (s.length() != m_) return;
    s.join();
    // Dearer than the cheapest found, it is worth reading only as a tab dragged across.
    if (best && total > best->reading.cost_.total && !mayPairAcross(s, r)) return;
    // As dear, it comes first only by retitling fewer: where the cheapest retitles nothing, only
    // by keeping every page where it stands.
    if (best && total == best->reading.cost_.total && !keepsAlternatives() && keepsNoRetitles(*best) && !keepsPages(s)) return;
    // The navigations, activation and reopens may use only what is left of most() after the listed
    // actions.
    const int most = this->most();
    const auto allowed = most - int(ops.size());
    if (allowed < 0) return;
    int navigations = 0;
    std::size_t t = 0;
    std::uint64_t shifted = 0;
    for (std::size_t i = 0; i < s.count(); ++i) {
        const auto &seg = s[i];
        if (!seg.opened) {
            // Distance each kept tab moved, summed. For example, places 2..4 now at tabs 0..2 add
            // 2 × 3 = 6; it is stored as the reading's last cost field.
            shifted += std::uint64_t(t > seg.from ? t - seg.from : seg.from - t) * seg.length;
            // Capped at the room left, so a hopeless stretch stops being compared early.
            navigations += int(cmp_.mismatches(seg.from, t, seg.length, std::size_t(allowed - navigations)));
            if (navigations > allowed) return;
        }
        t += seg.length;
    }
    // Retitles a page does not do by itself count as the tab going elsewhere.
    ClosedPages closed(*this, start, s);
    t = 0;
    for (std::size_t i = 0; i < s.count() && navigations <= allowed; ++i) {
        const auto &seg = s[i];
        if (!seg.opened) navigations += int(unnaturalRetitles(seg.from, t, seg.length, std::size_t(allowed - navigations), closed));
        t += seg.length;
    }
    if (navigations > allowed) return;
    // With no active tab to account for, activation always holds at 0.
    const auto holds = activeTab_ ? active.holds(*activeTab_) : std::optional(0);
    const int before = int(ops.size()) + navigations + (holds ? 0 : 1);
    // Reopens are counted only up to the actions still unspent, since more would exceed most
    // anyway.
    const auto reopens = reopened(s, closed, std::size_t(std::max(0, most - before)));
    const int actions = before + int(reopens);
    if (actions > most) return;
    total += std::uint64_t(navigations) * ReadingCost::kSentElsewhere;
    if (!holds) total += ReadingCost::kActivated;
    total += std::uint64_t(reopens) * ReadingCost::kReopened;
    s.copyTo(r.segments_, r.segmentCount_);
    r.cost_ = {total, actions, closedKept, 0, 0, holds.value_or(0), shifted};
    f.navigations = navigations;
    f.reopens = reopens;
    f.start = start;
    consider(std::move(f));
}

// Runs one search depth: clears the per-depth visited sets, then descends from an empty choice,
// with the cost of places kept closed already spent.
void ActionReader::Search::level(const Strip &start, const Activity &active, std::size_t closedKept, int ops) {
    if (ops == 0) return evaluate(start, active, {}, closedKept);
    for (auto &seen : seen_) seen.clear();
    std::vector<Op> chosen;
    const auto spent = std::uint64_t(closedKept) * ReadingCost::kKeptClosed;
    descend(start, active, closedKept, start, active, chosen, ops, spent);
    // Where the places the pages point to explain nothing in as many actions, the first of
    // two is tried at every place of the difference, as long as the budget lasts.
    if (ops != 2 || (best && best->reading.cost_.actions <= ops)) return;
    // The second pass is flagged only for its own duration, so later levels start with the
    // narrower first-action list.
    everywhere_ = true;
    descend(start, active, closedKept, start, active, chosen, ops, spent);
    everywhere_ = false;
}

// Chooses which kinds of actions are worth listing with `left` actions still to choose, or nothing
// when no completion can cost as little as the best found. With blocks set, it asks only about
// dragging a block.
std::optional<ActionCandidates::Kinds> ActionReader::Search::kindsToList(const Strip &start, std::size_t closedKept, std::span<const Op> chosen,
                                                                       int left, std::uint64_t spent, bool blocks) const {
    ActionCandidates::Kinds kinds;
    // Where each action left must open or close a tab to even out the addresses, none drags.
    const auto u = unbalanced(start, closedKept, chosen, nullptr, left);
    // A drag is possible only if the opens and closes still needed, after sending what can be sent
    // elsewhere, leave at least one action free.
    const bool drags = u.opensAndCloses(u.sendable) < u.actions;
    if (blocks && !drags) return std::nullopt;
    kinds.mostDragged = drags ? 1 : 0;
    if (!best || keepsAlternatives()) {
        if (blocks) kinds = {false, 2};
        return kinds;
    }
    // An open of more tabs than are gained loses the rest again, a close of more places than are
    // lost must gain them again: each such place costs, as far as the cheapest found leaves room.
    const auto total = best->reading.cost_.total;
    const auto least = spent + std::uint64_t(left) * ReadingCost::kAction + stillToBalance(start, closedKept, chosen, nullptr, left);
    if (total < least) return std::nullopt;
    // Each spare kLostTab of cost lets one more tab be opened or one more place be closed beyond
    // the imbalance. For example, room 2 with 1 tab gained allows opens of up to 3 tabs.
    const auto room = std::size_t((total - least) / ReadingCost::kLostTab);
    kinds.mostOpened = u.gained + room;
    kinds.mostClosed = u.lost + room;
    // The least counts a tab for every action: a later drag may drag more as far as room is left.
    const auto beyondLeast = total - least;
    const auto block = ReadingCost::kDraggedBlock + ReadingCost::kTouchedTab;
    // A later drag must pay kDraggedBlock plus kTouchedTab for each tab beyond the one the least
    // already counts.
    kinds.laterDragged = beyondLeast >= block ? 1 + std::size_t((beyondLeast - ReadingCost::kDraggedBlock) / ReadingCost::kTouchedTab) : 1;
    if (!blocks) return kinds;
    // What the drag's own tabs may cost, beyond all else the reading must pay.
    const Op drag{Op::Kind::move, 0, 1, 2, false};
    const auto withDrag =
        spent + std::uint64_t(left) * ReadingCost::kAction + ReadingCost::kDraggedBlock + stillToBalance(start, closedKept, chosen, &drag, left);
    // A block drag moves at least two tabs, so room for two touched tabs is needed.
    if (total < withDrag + 2 * ReadingCost::kTouchedTab) return std::nullopt;
    kinds.opensAndCloses = false;
    kinds.fewestDragged = 2;
    kinds.mostDragged = std::size_t((total - withDrag) / ReadingCost::kTouchedTab);
    return kinds;
}

// Orders the last depth's actions by twice their cost, plus one for those whose result would not
// keep every page where it stands. This way cheaper actions come first, and among equal costs
// those keeping pages come first; the stable sort keeps the listed order otherwise.
void ActionReader::Search::rankLast(const Strip &s, const Activity &active, std::vector<Op> &ops) {
    if (ops.size() < 2) return;
    cmp_.budget().spend(ops.size() * (s.count() + 2));
    cmp_.budget().spendSorting(ops.size());
    ranks_.clear();
    for (const auto &op : ops) {
        Strip next = s;
        Activity after = active;
        std::array<std::uint32_t, 3> closed{};
        std::size_t closedCount = 0;
        const bool kept = strip::apply(next, after, op, closed, closedCount) && next.length() == m_ && keepsPages(next);
        ranks_.push_back({2 * ReadingCost::of(op) + (kept ? 0 : 1), op});
    }
    std::stable_sort(ranks_.begin(), ranks_.end(), [](const Ranked &a, const Ranked &b) { return a.cost < b.cost; });
    for (std::size_t i = 0; i < ops.size(); ++i) ops[i] = ranks_[i].op;
}

// True when every kept stretch shows the same pages in this poll as in the last. Opened segments
// only advance the tab position.
bool ActionReader::Search::keepsPages(const Strip &s) const {
    cmp_.hashPages();
    std::size_t t = 0;
    for (std::size_t i = 0; i < s.count(); ++i) {
        if (!s[i].opened && !cmp_.sameStretch(s[i].from, t, s[i].length, true)) return false;
        t += s[i].length;
    }
    return true;
}

// Allows a state (pages and active spans) into the search at a depth only if not reached there
// before at the same or lower cost, recording the lower cost. States without a pages key are
// always visited.
bool ActionReader::Search::firstVisit(const Strip &s, const Activity &active, std::size_t depth, std::uint64_t cost) {
    const auto pages = cmp_.pagesKey(s);
    if (!pages) return true;
    auto key = *pages * 0x9E3779B97F4A7C15ull ^ (active.any ? 1 : 0);
    for (std::size_t i = 0; i < active.count; ++i)
        key = (key ^ (active.spans[i].first * 0xC2B2AE3D27D4EB4Full + active.spans[i].second * 2 + active.dragged[i])) *
              0xFF51AFD7ED558CCDull;
    auto &seen = seen_[depth];
    const auto [at, fresh] = seen.try_emplace(key, cost);
    if (fresh) return true;
    if (cost >= at->second) return false;
    at->second = cost;
    return true;
}

// Limits for the final action given what is spent. room is what the best found leaves after one
// more kAction, clamped at zero.
ActionCandidates::Kinds ActionReader::Search::lastKinds(std::uint64_t spent) {
    ActionCandidates::Kinds kinds;
    if (!best || keepsAlternatives()) return kinds;
    const auto total = best->reading.cost_.total;
    const auto room = total > spent + ReadingCost::kAction ? total - spent - ReadingCost::kAction : 0;
    // Where every action that finishes costs at least what is left, a reading can at best tie
    // the cheapest found, and where that retitles nothing, ties only by retitling nothing.
    if (room <= ReadingCost::kTouchedTab) {
        kinds.samePages = keepsNoRetitles(*best);
        if (kinds.samePages) cmp_.hashPages();
    }
    const auto block = ReadingCost::kDraggedBlock + 2 * ReadingCost::kTouchedTab;
    // A block drag needs kDraggedBlock plus two touched tabs. Below that, room for a single
    // touched tab allows one dragged tab, and less allows none.
    if (room >= block) kinds.mostDragged = std::size_t((room - ReadingCost::kDraggedBlock) / ReadingCost::kTouchedTab);
    else kinds.mostDragged = room >= ReadingCost::kTouchedTab ? 1 : 0;
    return kinds;
}

// Counts the retitles in a kept stretch that a page does not do by itself. It stops once past cap,
// so a result above cap only means over.
std::size_t ActionReader::Search::unnaturalRetitles(std::size_t p, std::size_t t, std::size_t length, std::size_t cap,
                                                  const ClosedPages &closed) const {
    cmp_.hashPages();
    if (cmp_.sameStretch(p, t, length, true)) return 0;
    std::size_t count = 0;
    // Where the reading closes nothing, only a tab that lost its title can have retitled so:
    // those alone are visited, however many tabs retitled by themselves.
    if (closed.none()) {
        const auto &untitled = untitledTabs();
        // untitledTabs is searched as a sorted list, so only its entries within [t, t + length)
        // are visited.
        const auto end = std::lower_bound(untitled.begin(), untitled.end(), std::uint32_t(t + length));
        for (auto it = std::lower_bound(untitled.begin(), end, std::uint32_t(t)); it != end && count <= cap; ++it) {
            cmp_.budget().spend();
            count += unnatural(p + (*it - t), *it, closed);
        }
        return count;
    }
    for (std::size_t k = 0; k < length && count <= cap;) {
        k += cmp_.common(p + k, t + k, length - k, true);
        if (k >= length) break;
        count += unnatural(p + k, t + k, closed);
        ++k;
    }
    return count;
}

auto ActionReader::Search::unbalanced(const Strip &start, std::size_t closedKept, std::span<const Op> chosen, const Op *op, int left) const
    -> Unbalanced {
    // Cached separately for starts with and without places kept closed, since those strips differ.
    auto &b = balances_[closedKept == 0 ? 0 : 1];
    if (!b.known) {
        cmp_.budget().spend(n_ + m_);
        auto &by = balanceScratch_;
        by.assign(pages_.addresses(), 0);
        for (std::size_t i = 0; i < start.count(); ++i)
            for (auto p = start[i].from; p < start[i].from + start[i].length; ++p) ++by[pages_.placeAddresses[p]];
        for (const auto a : pages_.tabAddresses) --by[a];
        // Per address, more places than tabs means tabs lost, and fewer means tabs gained.
        for (const auto d : by) (d > 0 ? b.lost : b.gained) += std::size_t(d > 0 ? d : -d);
        b.known = true;
    }
    std::size_t closed = 0;
    std::size_t opened = 0;
    const auto count = [&](const Op &o) {
        if (o.kind == Op::Kind::close) closed += o.b;
        if (o.kind == Op::Kind::open) opened += o.b;
    };
    for (const auto &o : chosen) count(o);
    if (op) count(*op);
    // A close takes at most one lost place a tab, an open fills at most one gained tab a tab;
    // and what is lost less what is gained changes by exactly what they close and open.
    const auto atLeast = [](std::size_t was, std::size_t took, std::size_t other, std::size_t gave) {
        const auto by = std::int64_t(was) - std::int64_t(took);
        return std::size_t(std::max({std::int64_t(0), by, by - std::int64_t(other) + std::int64_t(gave)}));
    };
    Unbalanced u;
    // For example, with lost 3, gained 1, closed 1 and opened 2: max(0, 2, 2 − 1 + 2) = 3 lost
    // remain, and gained becomes max(0, −1, −3) = 0.
    u.lost = atLeast(b.lost, closed, b.gained, opened);
    u.gained = atLeast(b.gained, opened, b.lost, closed);
    // When `op` is given it is one of the `left` actions, so one fewer remains after it.
    u.actions = std::size_t(op ? left - 1 : left);
    // A tab sent elsewhere is an action beyond those planned, so sending is limited by the actions
    // most() leaves spare.
    u.sendable = std::min({u.lost, u.gained, std::size_t(std::max(0, most() - int(chosen.size()) - left))});
    return u;
}

// Returns the least cost that the imbalance left after `chosen` (and `op`) still adds: each lost
// tab at kLostTab, plus the cheapest mix of tabs sent elsewhere and tabs the remaining actions
// touch. It returns kUnreachable if no mix fits the actions left.
std::uint64_t ActionReader::Search::stillToBalance(const Strip &start, std::size_t closedKept, std::span<const Op> chosen, const Op *op,
                                                   int left) const {
    const auto u = unbalanced(start, closedKept, chosen, op, left);
    // Each tab sent elsewhere is an action of its own, one lost and one gained at once; each
    // action to come touches a tab at the least.
    auto least = kUnreachable;
    for (std::size_t sent = 0; sent <= u.sendable; ++sent) {
        if (u.opensAndCloses(sent) > u.actions) continue;
        // Each sent tab settles one lost and one gained tab; the rest must be opened or closed,
        // but every action left touches at least one tab anyway. For example, with lost 1, gained
        // 1, 1 action left and 1 sent, touched = 1 + max(1, 0) = 2.
        const auto touched = sent + std::max(u.actions, u.lost + u.gained - 2 * sent);
        least = std::min(least, ReadingCost::kAction * sent + ReadingCost::kTouchedTab * touched);
    }
    return least == kUnreachable ? kUnreachable : ReadingCost::kLostTab * u.lost + least;
}

}  // namespace ondrake
