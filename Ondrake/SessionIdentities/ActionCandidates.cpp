#include "ActionCandidates.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace ondrake {

namespace {

using Op = strip::Op;
using Strip = strip::Strip;

void addUnique(std::vector<std::size_t> &to, std::size_t p) {
    if (std::find(to.begin(), to.end(), p) == to.end()) to.push_back(p);
}

}  // namespace

void ActionCandidates::drags(const Strip &s, const Activity &active, int spare, const Edges &e, bool fromEnd, const Kinds &kinds,
                             std::vector<Op> &out) const {
    const auto length = s.length();
    const auto h0 = e.head[0];
    const auto e0 = e.tailStart[0];
    if (h0 >= length) return;
    const auto most = std::size_t(std::min(spare, 2));
    // The tab at the first difference, or past tabs sent elsewhere before the block; and the
    // same seen from the end, where what a block passed may have gone elsewhere at the front.
    std::vector<std::size_t> anchors{h0};
    std::vector<std::size_t> mirrored{length - e0};
    for (std::size_t k = 1; k <= most; ++k) {
        addUnique(anchors, e.head[k]);
        addUnique(mirrored, length - e.tailStart[k]);
    }
    const Finish finish{fromEnd ? length - std::min(e.head[most], length) : e.tailStart[most], spare};
    for (const auto q : fromEnd ? mirrored : anchors)
        if (q < length) anchoredAt(s, active, fromEnd, q, finish, {}, std::nullopt, kinds, out);
}

bool ActionCandidates::Kinds::admits(const Op &op) const {
    if (op.kind != Op::Kind::move) return opensAndCloses && op.b <= (op.kind == Op::Kind::open ? mostOpened : mostClosed);
    const auto dragged = std::min(op.b - op.a, op.c - op.b);
    return dragged >= fewestDragged && dragged <= mostDragged;
}

void ActionCandidates::anchoredAt(const Strip &s, const Activity &active, bool mirrored, std::size_t q, std::optional<Finish> last,
                                  std::span<const std::size_t> there, std::optional<std::size_t> far, const Kinds &kinds,
                                  std::vector<Op> &out) const {
    const auto length = s.length();
    const auto m = m_;
    const auto any = StretchComparison::kAnyAddress;
    const auto offset = std::ptrdiff_t(m) - std::ptrdiff_t(length);
    // Positions and cuts seen from the end when mirrored.
    const auto stripAddress = [&](std::size_t p) { return p < length ? cmp_.addressAt(s, mirrored ? length - 1 - p : p) : any; };
    const auto tabAddress = [&](std::size_t t) { return pages_.tabAddresses[mirrored ? m - 1 - t : t]; };
    // How many of the strip's tabs from p show this poll's from t, and before them.
    const auto byPage = kinds.samePages;
    const auto common = [&](std::size_t p, std::size_t t) {
        return mirrored ? cmp_.stripCommonBefore(s, length - p, m - t, byPage) : cmp_.stripCommon(s, p, t, byPage);
    };
    const auto commonBefore = [&](std::size_t p, std::size_t t) {
        return mirrored ? cmp_.stripCommon(s, length - p, m - t, byPage) : cmp_.stripCommonBefore(s, p, t, byPage);
    };
    // How many times the strip's [p, p + size) shows in a row in this poll's tabs from t on, or
    // back from t, up to `most`.
    const auto repeats = [&](std::size_t p, std::size_t size, std::size_t t, bool back, std::size_t most) {
        if (!mirrored) return cmp_.repeats(s, p, size, t, back, most);
        return cmp_.repeats(s, length - p - size, size, m - t, !back, most);
    };
    // Each list its own, so that what is listed while walking another leaves that one be.
    std::vector<std::size_t> bringing, shown, passedAt, xs;
    const auto inStrip = [&](std::uint32_t address, std::size_t from, std::size_t to, std::vector<std::size_t> &found) {
        found.clear();
        to = std::min(to, length);
        if (from >= to) return;
        if (!mirrored) return cmp_.stripPositionsOf(s, address, from, to, found);
        cmp_.stripPositionsOf(s, address, length - to, length - from, found);
        for (auto &p : found) p = length - 1 - p;
    };
    const auto inTabs = [&](std::uint32_t address, std::size_t from, std::size_t to, std::vector<std::size_t> &found) {
        found.clear();
        to = std::min(to, m);
        if (from >= to) return;
        if (!mirrored) return cmp_.tabPositionsOf(address, from, to, found);
        cmp_.tabPositionsOf(address, m - to, m - from, found);
        for (auto &t : found) t = m - 1 - t;
    };
    // The places worth trying of a slide [lo, hi], as cuts seen from this end.
    const auto titled = titledEnds(s, 0);
    std::vector<std::size_t> slide;
    const auto slideOf = [&](std::size_t lo, std::size_t hi) {
        slide.clear();
        if (!mirrored) return within(s, lo, hi, 0, active, titled, slide);
        within(s, length - hi, length - lo, 0, active, titled, slide);
        for (auto &p : slide) p = length - p;
    };
    // Every action offered is paid as the comparisons that judge it will be, before the list
    // grows: a first action's may be many.
    constexpr std::size_t kStepsPerOffer = 8;
    const auto list = [&](const Op &op) {
        if (!kinds.admits(op)) return;
        cmp_.budget().spend(kStepsPerOffer);
        out.push_back(op);
    };
    const auto open = [&](std::size_t a, std::size_t c) {
        if (c == 0 || a > length) return;
        const auto at = mirrored ? length - a : a;
        list({Op::Kind::open, at, c, 0, false});
        list({Op::Kind::open, at, c, 0, true});
    };
    const auto close = [&](std::size_t a, std::size_t c) {
        if (c == 0 || c >= length || a + c > length) return;
        list({Op::Kind::close, mirrored ? length - a - c : a, c, 0, false});
    };
    const auto push = [&](std::size_t x, std::size_t z, std::size_t y) {
        list(mirrored ? Op{Op::Kind::move, length - y, length - z, length - x, false} : Op{Op::Kind::move, x, z, y, false});
    };
    // Where the active tab is, was or may be, seen from this end: a slid block lands beside them.
    std::vector<std::size_t> marks;
    if (activeTab_) marks.push_back(mirrored ? m - 1 - *activeTab_ : *activeTab_);
    active.edges([&](std::size_t p) {
        for (const auto at : {p, p > 0 ? p - 1 : p})
            if (at < length) marks.push_back(mirrored ? length - 1 - at : at);
    });
    // Of `most` steps of a slide from `from`, each `step` long, those that bring the block to
    // the marks, and the first and the last.
    const auto stepsOf = [&](std::size_t most, std::size_t from, std::size_t step, bool back) {
        std::vector<std::size_t> steps{1, most};
        for (const auto a : marks) {
            const auto distance = back ? (a <= from ? from - a : 0) : (a >= from ? a - from : 0);
            for (const auto j : {distance / step, distance / step + 1})
                if (j >= 1 && j <= most) addUnique(steps, j);
        }
        return steps;
    };
    const auto move = [&](std::size_t x, std::size_t z, std::size_t y) {
        if (!(x < z && z < y && y <= length)) return;
        push(x, z, y);
        // The block brought back lands as well wherever the tabs before x repeat it, and the one
        // passed lands as well wherever those after y repeat it: the same pages at other places.
        const auto second = y - z;
        if (const auto back = repeats(z, second, x, true, x / second); back > 0)
            for (const auto j : stepsOf(back, x, second, true)) push(x - j * second, z, y);
        if (!last) return;
        const auto first = z - x;
        const auto room = std::min(length, m);
        if (const auto on = y < room ? repeats(x, first, y, false, (room - y) / first) : 0; on > 0)
            for (const auto j : stepsOf(on, y, first, false)) push(x, z, y + j * first);
    };
    // The ends offered for one block brought from `blockStart`: each kept once, and only those
    // past its start within the strip.
    std::vector<std::size_t> ys;
    std::size_t offered = 0;
    std::size_t blockStart = 0;
    // A block brought longer than the drags listed allow stops no further than their longest.
    std::size_t lastEnd = length;
    const auto offer = [&](std::size_t y) {
        ++offered;
        if (y > blockStart && y <= lastEnd && y >= blockStart + kinds.fewestDragged && std::exchange(endSeen_[y], endMark_) != endMark_)
            ys.push_back(y);
    };
    // A drag done first whose block the second action cuts: the second drags the rest of the
    // block brought (from the strip's `rest`), with what follows it, to stand later, so this
    // poll shows it from some d on. The block brought ends where that rest stops showing this
    // poll's tabs from d, or where the block it passed starts again; or, when the second drags
    // only a part of the rest, where what stayed of the rest stops showing this poll's from `at`.
    const auto crossed = [&](std::size_t x, std::size_t rest, std::size_t at) {
        if (rest >= length || rest > lastEnd || at + 1 >= m) return;
        // Two drags keep the count of tabs: where this poll shows another, the last is no drag.
        if (far && offset != 0) return;
        const auto ra = stripAddress(rest);
        if (ra == any) return;
        // Walked where the index holds them: a page may stand at thousands of tabs.
        const auto shownAt = mirrored ? cmp_.tabsShowing(ra, 0, m - at - 1) : cmp_.tabsShowing(ra, at + 1, m);
        const auto passed = stripAddress(x);
        for (const auto t : shownAt) {
            const auto d = mirrored ? m - 1 - t : std::size_t(t);
            if (cmp_.budget().exhausted()) return;
            const auto same = common(rest, d);
            const auto stayed = rest + same;
            offer(stayed);
            if (stayed < length) offer(stayed + common(stayed, at));
            if (passed == any) continue;
            inTabs(passed, d + 1, d + same + 1, passedAt);
            for (const auto e : passedAt) offer(rest + (e - d));
        }
    };
    // The ends y of a block brought [z, y) before x, for the tabs d in [from, to) that show
    // `address` where the block passed starts again, `lead` tabs in, `by` further back. Where
    // the block passed shows one page, y and y + 1 give the same pages when the tab at y shows
    // it too: of such a slide only its start is worth trying, which moves the places least, and
    // where the tab dragged alone or the active one lands beside the active tab, as near as what
    // opens or closes may shift it.
    const auto runFrom = [&](std::size_t p) { return p < length ? cmp_.stripRun(s, mirrored ? length - 1 - p : p, mirrored) : 0; };
    const auto firstTab = [&](std::uint32_t address, std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        to = std::min(to, m);
        if (from >= to) return std::nullopt;
        if (!mirrored) return cmp_.tabOf(address, from, to, false);
        const auto t = cmp_.tabOf(address, m - to, m - from, true);
        return t ? std::optional(m - 1 - *t) : std::nullopt;
    };
    const auto samePage = [&](std::size_t p, std::size_t r) {
        return cmp_.samePageAt(s, mirrored ? length - 1 - p : p, mirrored ? length - 1 - r : r);
    };
    const auto slideEnds = [&](std::size_t x, std::size_t z, std::uint32_t address, std::size_t from, std::size_t to,
                               std::size_t lead, std::ptrdiff_t by) {
        const auto yOf = [&](std::size_t d) { return std::ptrdiff_t(z + d) - std::ptrdiff_t(lead + x) - by; };
        const auto dOf = [&](std::ptrdiff_t y) { return std::size_t(y - std::ptrdiff_t(z) + std::ptrdiff_t(lead + x) + by); };
        const bool onePage = runFrom(x) >= z - x;
        std::vector<std::size_t> landings;  // places of the block passed whose landing tells readings apart
        if (onePage && activeTab_ && !active.any) {
            if (z - x == 1) landings.push_back(x);
            for (std::size_t i = 0; i < active.count; ++i) {
                const auto [f, t] = active.spans[i];
                const auto lo = mirrored ? length - std::min(t, length) : f;
                const auto hi = mirrored ? length - std::min(f, length) : t;
                for (auto p = std::max(lo, x); p < std::min(hi, z); ++p) landings.push_back(p);
            }
        }
        const auto a = activeTab_ ? std::ptrdiff_t(mirrored ? m - 1 - *activeTab_ : *activeTab_) : 0;
        const auto shift = std::abs(offset) + 1;
        const auto beyondLast = std::ptrdiff_t(lastEnd) - std::ptrdiff_t(z) + std::ptrdiff_t(lead + x) + by + 1;
        to = std::min(to, std::size_t(std::max<std::ptrdiff_t>(0, beyondLast)));
        for (auto cur = from; cur < to && !cmp_.budget().exhausted();) {
            const auto d = firstTab(address, cur, to);
            if (!d) return;
            cur = *d + 1;
            if (byPage && common(x + lead, *d) == 0) continue;
            const auto y = yOf(*d);
            if (y <= std::ptrdiff_t(z)) continue;
            offer(std::size_t(y));
            if (!onePage || std::size_t(y) >= length || !samePage(x, std::size_t(y))) continue;
            const auto end = y + std::ptrdiff_t(runFrom(std::size_t(y)));
            for (const auto l : landings)
                for (auto near = a - shift; near <= a + shift; ++near) {
                    const auto y2 = near + std::ptrdiff_t(z) - std::ptrdiff_t(l);
                    if (y2 <= y || y2 > end) continue;
                    if (const auto d2 = dOf(y2); d2 < to && firstTab(address, d2, d2 + 1)) offer(std::size_t(y2));
                }
            cur = std::max(cur, dOf(end + 1));
        }
    };
    if (q >= m && q >= length) return;

    // Dragged: a tab w of the strip comes to q, with the block it starts (or that reaches back
    // from it along tabs alike); the block it passed starts at x and comes back right after. In
    // a last action, the first `skip` tabs of the block brought may have gone elsewhere.
    const auto spare = last ? std::min(last->spare, 2) : 0;
    const auto commonSkipping = [&](std::size_t p, std::size_t t, int k) {
        std::size_t total = 0;
        for (;;) {
            const auto same = common(p + total, t + total);
            total += same;
            if (k-- == 0 || p + total >= length || t + total >= m) return total;
            ++total;
        }
    };
    // A last action's block brought from past where the polls agree to the end lands where
    // this poll's tabs from there repeat themselves the block's length later: they are the
    // block passed, which ends with those tabs. Else, but for tabs sent elsewhere and the
    // differences skipped, no end of it explains the poll. How far the tabs repeat themselves
    // `by` later, the most up to each by, is found as far as asked: the blocks tried from one
    // anchor ask the same of the same tabs.
    std::vector<std::size_t> repeatsUpTo;
    std::size_t repeatsFrom = 0;
    const auto fromSharedTail = [&](std::size_t x, std::size_t z, std::size_t same) {
        const auto f = std::max(last->from, x);
        if (z <= f || z > m || !StretchComparison::onlyStanding(s, mirrored ? length - z : f, mirrored ? length - f : z)) return true;
        if (repeatsUpTo.empty() || repeatsFrom != f) repeatsUpTo.assign(1, 0), repeatsFrom = f;
        const auto most = std::min(same + 1, m - z);
        const auto cap = std::size_t(spare + last->spare);
        while (repeatsUpTo.back() < z - f && repeatsUpTo.size() <= most) {
            const auto by = repeatsUpTo.size();
            const auto along = cmp_.tabsAgreeing(mirrored ? m - f : f, mirrored ? m - f - by : f + by, m - f - by, cap, mirrored);
            repeatsUpTo.push_back(std::max(repeatsUpTo.back(), along));
        }
        return most > 0 && repeatsUpTo[std::min(most, repeatsUpTo.size() - 1)] >= z - f;
    };
    for (int skip = 0; skip <= std::min(spare, 1); ++skip) {
        const auto qa = q + std::size_t(skip);
        if (qa >= m) break;
        inStrip(tabAddress(qa), qa + 1, length, bringing);
        // A last drag of no more tabs than `most` that passes more brings them alone: where one
        // run of one page holds them and the tab before them, bringing those one earlier gives
        // the same pages and moves the places less. So only the nearest are tried, and those
        // beside where the active tab is or was.
        const auto most = kinds.mostDragged;
        const auto alike = [&](std::size_t w) {
            if (!last || spare != 0 || w - q <= most || w + most > length) return false;
            if (std::any_of(marks.begin(), marks.end(), [&](std::size_t p) { return p + 1 >= w && p < w + most; })) return false;
            return runFrom(w - 1) > most;
        };
        for (const auto w : bringing) {
            if (cmp_.budget().exhausted()) return;
            const auto start = w - std::size_t(skip);
            // The block passed is as long as from q to `start`, wherever it slides.
            if (start - q < kinds.fewestDragged || alike(w) || (byPage && common(w, qa) == 0)) continue;
            // However far the block brought slides back, it reaches as far as from `start`: a
            // last action's block that stops short of the tail is dropped before its slide.
            if (last && start + commonSkipping(start, q, spare) + 1 < last->from) continue;
            slideOf(q - std::min(q, commonBefore(start, q)), q);
            xs.assign(slide.begin(), slide.end());
            for (const auto x : xs) {
                if (cmp_.budget().exhausted()) return;
                const auto z = start - (q - x);
                // Past the longest block allowed, a last action's block brought must still reach the tail.
                if (z <= x || (last && z - x > kinds.mostDragged && z + kinds.mostDragged < last->from)) continue;
                const auto same = commonSkipping(z, x, spare);
                // A last action's block brought reaches no further than it shows this poll's
                // tabs, and must reach where the strip shows them again to the end.
                if (same == 0 || (last && z + same + 1 < last->from) || (last && !fromSharedTail(x, z, same))) continue;
                ys.clear();
                offered = 0;
                blockStart = z;
                lastEnd = z - x > kinds.mostDragged ? std::min(length, z + kinds.mostDragged) : length;
                if (endSeen_.size() < length + 1) endSeen_.assign(length + 1, 0);
                if (++endMark_ == 0) {
                    std::fill(endSeen_.begin(), endSeen_.end(), 0);
                    endMark_ = 1;
                }
                // The block passed starts again right after, at its first tab or, gone elsewhere,
                // its second; before an action after it changes the block brought, at any tab of
                // its page past it, as many tabs later as that action opened or closed.
                for (std::size_t lead = 0; lead <= std::size_t(spare) && lead < 2; ++lead) {
                    const auto sx = stripAddress(x + lead);
                    if (sx == any) {
                        offer(z + same);
                        continue;
                    }
                    // A last action's y stands where the strip shows this poll's to the end, or past it.
                    const auto tail = last && last->from + x + lead > z ? last->from + x + lead - z : 0;
                    const auto from = std::max(x + 1 + lead, tail);
                    slideEnds(x, z, sx, from, x + same + 1 + lead, lead, 0);
                    // Before a second action inside the block brought: what follows the block
                    // passed shows this poll's tabs to the far end, as many later as it opened.
                    if (!last) {
                        const auto atFar = std::ptrdiff_t(far.value_or(0) + x + lead) - std::ptrdiff_t(z) + offset;
                        slideEnds(x, z, sx, std::size_t(std::max(std::ptrdiff_t(from), atFar)), m, lead, offset);
                    }
                }
                // Or the block brought ends where it stops showing this poll's tabs, what it
                // passed having gone elsewhere, or beside the active tab it brings: a tab dragged
                // and made active.
                offer(z + common(z, x));
                if (activeTab_) {
                    const auto a = mirrored ? m - 1 - *activeTab_ : *activeTab_;
                    if (a >= x && a < x + same) {
                        offer(z + (a - x));
                        offer(z + (a - x) + 1);
                    }
                }
                if (!last) {
                    offer(z + same);
                    for (const auto y : there) offer(y);
                    crossed(x, z + same, x + same);
                }
                // Paid as sorting all offered; but many tabs of a page point to the same few ends,
                // each tried once, in order.
                cmp_.budget().spendSorting(offered);
                if (cmp_.budget().exhausted()) return;
                std::sort(ys.begin(), ys.end());
                for (const auto y : ys) {
                    if (cmp_.budget().exhausted()) return;
                    if (last) {
                        if (y < last->from) continue;
                        // Both blocks as this poll shows them, but for tabs sent elsewhere.
                        auto left = last->spare;
                        const auto [px, pz, py] = mirrored ? std::tuple(length - y, length - z, length - x) : std::tuple(x, z, y);
                        if (!cmp_.fits(s, pz, px, py - pz, left) || !cmp_.fits(s, px, px + (py - pz), pz - px, left) ||
                            StretchComparison::onlyOpened(s, px, pz) || StretchComparison::onlyOpened(s, pz, py))
                            continue;
                    }
                    move(x, z, y);
                }
            }
        }
    }
    if (last) return;
    // Closed: the strip's tab w shows this poll's at q once the tabs before it close.
    if (q < m && q < length) {
        inStrip(tabAddress(q), q + 1, length, bringing);
        for (const auto w : bringing) {
            if (cmp_.budget().exhausted()) return;
            slideOf(q - std::min(q, commonBefore(w, q)), q);
            for (const auto x : slide) close(x, w - q);
        }
        // As many as close in all, or a part of them, the rest closing with another action.
        for (std::size_t c = 1; offset < 0 && c <= std::size_t(-offset); ++c) close(q, c);
        for (const auto y : there)
            if (y > q) close(q, y - q);
    }
    // Opened: the strip's tab at q comes back at this poll's tab d, after the opened ones.
    if (q <= length) {
        if (const auto sq = stripAddress(q); sq != any) {
            inTabs(sq, q + 1, m, shown);
            for (const auto d : shown) {
                if (cmp_.budget().exhausted()) return;
                slideOf(q - std::min(q, commonBefore(q, d)), q);
                for (const auto x : slide) open(x, d - q);
            }
        }
        // As many as open in all, or a part of them: a tab opened alone where more open (one
        // dragged in from another window, say), or opened with another action.
        for (std::size_t c = 1; offset > 0 && c <= std::size_t(offset); ++c) open(q, c);
        for (const auto y : there)
            if (std::ptrdiff_t(y) + offset > std::ptrdiff_t(q)) open(q, std::size_t(std::ptrdiff_t(y) + offset) - q);
    }
    // Or what opens or closes stands inside the block that a drag done after it brings to q: the
    // strip's tab w shows this poll's at q, and what closes ends the stretch from w that does, or
    // what opens does, or stands right before w when the block brought starts with what opened.
    // That drag passes the block from q to w, and brings w with what follows it that shows
    // this poll's tabs, and what opened: where neither may be as short as a drag after this one
    // may be, w stands no further from q than that.
    if (q < m && q < length && offset != 0) {
        const auto c = std::size_t(offset < 0 ? -offset : offset);
        const auto opened = offset > 0 ? c : 0;
        const auto later = kinds.laterDragged;
        const auto upTo = later < opened + 1 ? std::min(length, q + later + 1) : length;
        for (std::size_t k = 0; k <= opened && q + k < m; ++k) {
            inStrip(tabAddress(q + k), q + 1, upTo, bringing);
            for (const auto w : bringing) {
                if (cmp_.budget().exhausted()) return;
                const auto same = k == 0 ? common(w, q) : 0;
                if (w - q > later && same + opened > later) continue;
                const auto end = w + same;
                if (offset < 0) close(end, c);
                else open(end, c);
            }
        }
    }
}

void ActionCandidates::last(const Strip &s, const Activity &active, const Edges &e, int spare, bool fromEnd, const Kinds &kinds,
                            std::vector<Op> &out) const {
    if (m_ == s.length()) drags(s, active, spare, e, fromEnd, kinds, out);
    else if (!fromEnd) openOrClose(s, active, spare, e, out);
}

void ActionCandidates::first(const Strip &s, const Activity &active, int spare, bool beforeLast, const Kinds &kinds,
                             std::vector<Op> &out) const {
    const auto length = s.length();
    const auto e = edgesOf(s, std::size_t(std::clamp(spare, 0, 2)));
    const auto titled = titledEnds(s, 0);
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
    within(s, 0, std::min(e.head[0], length), 0, active, titled, left);
    within(s, std::min(e.tailStart[0], length), length, 0, active, titled, right);
    // The far cuts, seen from each end.
    std::vector<std::size_t> fromEnd;
    for (const auto y : right) fromEnd.push_back(y);
    std::vector<std::size_t> fromStart;
    for (const auto x : left) fromStart.push_back(length - x);
    const auto most = std::size_t(std::min(spare, 2));
    // The active tab closed first hands on to its neighbour, wherever it stands.
    for (std::size_t i = 0; i < active.count && !active.any && kinds.opensAndCloses; ++i)
        if (const auto [from, to] = active.spans[i]; to == from + 1 && to <= length && length > 1)
            out.push_back({Op::Kind::close, from, 1, 0, false});
    // Where the last action is inside a block of this one, the strip shows this poll's tabs from
    // the far edge of the difference on; with more to come, it need not.
    const auto farFromStart = beforeLast ? std::optional(std::min(e.tailStart[most], length)) : std::nullopt;
    const auto farFromEnd = beforeLast ? std::optional(length - std::min(e.head[most], length)) : std::nullopt;
    for (std::size_t k = 0; k <= most; ++k) {
        anchoredAt(s, active, false, e.head[k], std::nullopt, fromEnd, farFromStart, kinds, out);
        anchoredAt(s, active, true, length - e.tailStart[k], std::nullopt, fromStart, farFromEnd, kinds, out);
    }
}

}  // namespace ondrake
