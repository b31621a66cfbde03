/*
 * Compares stretches of remembered places with stretches of tabs, or tabs with tabs, either by
 * address alone or by address and title together ("by page"). Polynomial prefix hashes modulo 2^61
 * − 1 give the hash of any stretch in constant time. The constructor builds the powers and the
 * address hashes in the shared Tables, while the page hashes and a by-address position index are
 * built on first use. A Strip is a run of segments, each either consecutive places from `from` or
 * opened positions that agree with any tab, so strip methods walk the segment lengths to map a
 * strip position to a place. Lengths of agreement come from a few single checks, then from
 * doubling and halving over hashes, and every check is charged to the budget.
 */
#include "StretchComparison.h"

#include <algorithm>
#include <span>

namespace ondrake {

namespace {

// As 2^61 ≡ 1 modulo this number, mulMod folds the high part of a product onto its low 61 bits;
// with both operands below the modulus, one subtraction completes the reduction.
constexpr std::uint64_t kMod = (std::uint64_t(1) << 61) - 1;
constexpr std::uint64_t kBase = 0x1D6A3F5B97C3ull;
__extension__ using Wide = unsigned __int128;

std::uint64_t mulMod(std::uint64_t a, std::uint64_t b) {
    const Wide p = Wide(a) * b;
    const auto r = std::uint64_t(p & kMod) + std::uint64_t(p >> 61);
    return r >= kMod ? r - kMod : r;
}
// Both operands must be below the modulus.
std::uint64_t subMod(std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : a + kMod - b; }
// Mixes the bits and maps the result into 1 … modulus − 1, so no element's value is zero; a zero
// value would add nothing to a stretch's hash.
std::uint64_t valueOf(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return x % (kMod - 1) + 1;
}

// out[i] is the hash of the first i values, built by Horner's rule; hashOf takes a stretch as
// out[at + length] − out[at]·base^length. For v0, v1, v2, out[3] = v0·b² + v1·b + v2, and the
// stretch from 1 of length 2 is out[3] − out[1]·b² = v1·b + v2.
template<typename ValueAt>
void prefixHashes(std::vector<std::uint64_t> &out, std::size_t n, const ValueAt &valueAt) {
    out.resize(n + 1);
    out[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Both terms are below the modulus, so one subtraction reduces the sum.
        const auto next = mulMod(out[i], kBase) + valueAt(i);
        out[i + 1] = next >= kMod ? next - kMod : next;
    }
}

// The largest k in [from, limit] for which `holds`, which holds up to some k and not past it:
// in a few steps, doubling, then halving.
template<typename Holds>
std::size_t longest(std::size_t from, std::size_t limit, const Holds &holds) {
    // Assumes `holds(from)`, so the answer is never below from. If it holds up to 5, starting from
    // 1: 2 and 4 hold and 8 fails, then halving over 4..7 tries 6, which fails, and then 5, which
    // holds.
    std::size_t step = 1;
    while (from + step <= limit && holds(from + step)) {
        from += step;
        step *= 2;
    }
    auto hi = std::min(limit, from + step - 1);
    while (from < hi) {
        const auto mid = (from + hi + 1) / 2;
        if (holds(mid)) from = mid;
        else hi = mid - 1;
    }
    return from;
}

}  // namespace

// The powers are only extended, never recomputed, so they serve any later window; they reach the
// longer side's length, which is the longest stretch hashed. The address prefix hashes are
// rewritten for this window.
StretchComparison::StretchComparison(Tables &tables, const WindowPages &pages, const SearchBudget &budget)
    : tables_(tables), pages_(pages), n_(pages.places.size()), m_(pages.tabs.size()), budget_(budget) {
    const auto longest = std::max(n_, m_) + 1;
    auto &powers = tables_.powers;
    if (powers.size() < longest) {
        const auto from = std::max<std::size_t>(powers.size(), 1);
        powers.resize(longest);
        powers[0] = 1;
        for (auto k = from; k < longest; ++k) powers[k] = mulMod(powers[k - 1], kBase);
    }
    prefixHashes(tables_.placeHashes, n_, [&](std::size_t i) { return valueOf(pages.placeAddresses[i]); });
    prefixHashes(tables_.tabHashes, m_, [&](std::size_t i) { return valueOf(pages.tabAddresses[i]); });
}

// Built at most once per object, since only page comparisons need it; each value mixes the address
// with the title hash, so two values are equal only when both parts are, up to collisions.
void StretchComparison::hashPages() const {
    if (pageHashed_) return;
    const auto page = [](const std::span<const PageKey> keys, std::span<const std::uint32_t> addresses) {
        return [keys, addresses](std::size_t i) {
            return valueOf(std::uint64_t(addresses[i]) * 0x9E3779B97F4A7C15ull ^ keys[i].titleHash);
        };
    };
    prefixHashes(tables_.placePageHashes, n_, page(pages_.places, pages_.placeAddresses));
    prefixHashes(tables_.tabPageHashes, m_, page(pages_.tabs, pages_.tabAddresses));
    pageHashed_ = true;
}
// at + length must not pass the list's last prefix.
std::uint64_t StretchComparison::hashOf(const std::vector<std::uint64_t> &h, std::size_t at, std::size_t length) const {
    return subMod(h[at + length], mulMod(h[at], tables_.powers[length]));
}
// One hash comparison and one unit of budget, whatever the length; a match is taken as equality.
// By page it reads the page hashes, which hashPages builds.
bool StretchComparison::sameStretch(std::size_t p, std::size_t t, std::size_t length, bool byPage) const {
    budget_.spend();
    return byPage ? hashOf(tables_.placePageHashes, p, length) == hashOf(tables_.tabPageHashes, t, length)
                  : hashOf(tables_.placeHashes, p, length) == hashOf(tables_.tabHashes, t, length);
}
bool StretchComparison::sameTitle(std::size_t p, std::size_t t) const { return pages_.places[p].title == pages_.tabs[t].title; }
// Small enough to be taken into the loops that compare tab by tab.
inline bool StretchComparison::same(std::size_t p, std::size_t t, bool byPage) const {
    budget_.spend();
    return pages_.placeAddresses[p] == pages_.tabAddresses[t] && (!byPage || sameTitle(p, t));
}

namespace {

// How far two stretches agree, up to `limit`: one by one for the first few, as most part soon;
// then by doubling and halving, where `agree(l, n)` tells whether the n after the first l do.
template <typename One, typename Agree>
std::size_t agreeing(std::size_t limit, const One &one, const Agree &agree) {
    // The first eight are checked singly, so a mismatch among them costs no hash.
    std::size_t l = 0;
    for (; l < limit && l < 8; ++l)
        if (!one(l)) return l;
    if (l == limit) return l;
    std::size_t step = 8;
    // Each `agree` call covers only the stretch after l. Agreeing through 37 of 100: singles reach
    // 8, steps of 8 and 16 reach 32, the step of 32 fails, and halving over 32..64 settles on 37.
    while (l + step <= limit && agree(l, step)) {
        l += step;
        step *= 2;
    }
    auto hi = std::min(limit, l + step);
    while (l < hi) {
        const auto mid = (l + hi + 1) / 2;
        if (agree(l, mid - l)) l = mid;
        else hi = mid - 1;
    }
    return l;
}

// Of `length`, how many differ, up to one more than `cap`, given how far they agree from each.
template <typename Agreeing>
std::size_t differing(std::size_t length, std::size_t cap, const Agreeing &agreeingFrom) {
    // Jumps over each agreeing run and counts the mismatch after it; it stops once the count
    // passes cap, so it answers at most cap + 1. With mismatches at 2 and 6 out of 10, the runs of
    // 2, 3 and 3 give a count of 2.
    std::size_t count = 0;
    for (std::size_t k = 0; k < length && count <= cap;) {
        k += agreeingFrom(k);
        if (k < length) {
            ++count;
            ++k;
        }
    }
    return count;
}

}  // namespace

// p + limit must stay within the places, and t + limit within the tabs.
std::size_t StretchComparison::common(std::size_t p, std::size_t t, std::size_t limit, bool byPage) const {
    return agreeing(limit, [&](std::size_t l) { return same(p + l, t + l, byPage); },
                    [&](std::size_t l, std::size_t n) { return sameStretch(p + l, t + l, n, byPage); });
}
// Measures agreement that ends just before p and t; the hash check covers the n elements before
// the l already matched, that is [p − l − n, p − l).
std::size_t StretchComparison::commonBefore(std::size_t p, std::size_t t, std::size_t limit, bool byPage) const {
    return agreeing(limit, [&](std::size_t l) { return same(p - 1 - l, t - 1 - l, byPage); },
                    [&](std::size_t l, std::size_t n) { return sameStretch(p - l - n, t - l - n, n, byPage); });
}
// Compares by address only; each mismatch is passed by resuming one past it, and the count is
// capped as in differing.
std::size_t StretchComparison::mismatches(std::size_t p, std::size_t t, std::size_t length, std::size_t cap) const {
    // With none allowed, whether there is one tells all.
    if (cap == 0) return sameStretch(p, t, length, false) ? 0 : 1;
    return differing(length, cap, [&](std::size_t k) { return common(p + k, t + k, length - k); });
}
// How far two tab stretches agree by address, from t and u or backward before them, stepping over
// up to cap mismatches, which count in the length. With limit 10, cap 1 and mismatches at 3 and 5:
// 3 agree, 3 is passed, 4 agrees, and at 5 no cap is left, giving 5.
std::size_t StretchComparison::tabsAgreeing(std::size_t t, std::size_t u, std::size_t limit, std::size_t cap, bool backward) const {
    const auto address = [&](std::size_t from, std::size_t l) { return pages_.tabAddresses[backward ? from - 1 - l : from + l]; };
    const auto hash = [&](std::size_t from, std::size_t l, std::size_t n) { return hashOf(tables_.tabHashes, backward ? from - l - n : from + l, n); };
    std::size_t total = 0;
    for (;;) {
        total += agreeing(
            limit - total,
            [&](std::size_t l) {
                budget_.spend();
                return address(t, total + l) == address(u, total + l);
            },
            [&](std::size_t l, std::size_t n) {
                budget_.spend();
                return hash(t, total + l, n) == hash(u, total + l, n);
            });
        // A mismatch with cap left is passed by counting it and going on.
        if (total >= limit || cap-- == 0) return total;
        ++total;
    }
}

// Positions in opened segments, and positions past the strip's end, have no place.
std::optional<std::size_t> StretchComparison::placeAt(const Strip &s, std::size_t at) {
    for (std::size_t i = 0; i < s.count(); ++i) {
        if (at < s[i].length) return s[i].opened ? std::nullopt : std::optional<std::size_t>(s[i].from + at);
        at -= s[i].length;
    }
    return std::nullopt;
}
std::uint32_t StretchComparison::addressAt(const Strip &s, std::size_t at) const {
    const auto place = placeAt(s, at);
    // An opened position gets kAnyAddress.
    return place ? pages_.placeAddresses[*place] : kAnyAddress;
}
// How far the strip from `at` agrees with the tabs from t across segments: an opened segment
// agrees with any tab, and a standing one is compared from the matching place. It ends at the
// first mismatch, at the last tab, or at `most`.
std::size_t StretchComparison::stripCommon(const Strip &s, std::size_t at, std::size_t t, bool byPage, std::size_t most) const {
    std::size_t total = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.count() && t < m_ && total < most; ++i) {
        const auto &seg = s[i];
        // Segments wholly before `at` are passed over.
        if (at >= start + seg.length) {
            start += seg.length;
            continue;
        }
        const auto offset = at - start;
        const auto limit = std::min({seg.length - offset, m_ - t, most - total});
        const auto same = seg.opened ? limit : common(seg.from + offset, t, limit, byPage);
        total += same;
        // A shortfall within the segment means a mismatch or a reached limit; either one ends the
        // count.
        if (same < seg.length - offset) return total;
        at += same;
        t += same;
        start += seg.length;
    }
    return total;
}
// The same walk backward, from just before `at` in the strip and t in the tabs, visiting segments
// from the last.
std::size_t StretchComparison::stripCommonBefore(const Strip &s, std::size_t at, std::size_t t, bool byPage) const {
    std::size_t total = 0;
    std::size_t end = s.length();
    for (std::size_t i = s.count(); i-- > 0 && t > 0;) {
        const auto &seg = s[i];
        const auto start = end - seg.length;
        if (at <= start) {
            end = start;
            continue;
        }
        const auto within = at - start;
        const auto limit = std::min<std::size_t>(within, t);
        const auto same = seg.opened ? limit : commonBefore(seg.from + within, t, limit, byPage);
        total += same;
        if (same < within) return total;
        at -= same;
        t -= same;
        end = start;
    }
    return total;
}

// Whether the strip's stretch of `length` from `at` matches the tabs from t by address, with at
// most `spare` mismatches; spare is lowered by each mismatch used, so the caller sees what is
// left.
bool StretchComparison::fits(const Strip &s, std::size_t at, std::size_t t, std::size_t length, int &spare) const {
    if (t + length > m_) return false;
    // With nothing to spare, a comparison of each stretch whole tells: no place need be found.
    if (spare == 0) {
        std::size_t start = 0;
        const auto end = at + length;
        for (std::size_t i = 0; i < s.count() && at < end; ++i) {
            const auto &seg = s[i];
            if (at >= start + seg.length) {
                start += seg.length;
                continue;
            }
            const auto n = std::min(start + seg.length, end) - at;
            if (!seg.opened && !sameStretch(seg.from + (at - start), t, n, false)) return false;
            at += n;
            t += n;
            start += seg.length;
        }
        // This falls short only when the strip ends before at + length.
        return at >= end;
    }
    // Each round skips an agreeing run, then spends one spare on the mismatch after it.
    for (std::size_t k = 0;;) {
        k += stripCommon(s, at + k, t + k, false, length - k);
        if (k >= length) return true;
        if (spare == 0) return false;
        --spare;
        ++k;
    }
}
// Hashes the strip's sequence of pages: each standing segment appends its page hash after the key
// is shifted by base^length, and each opened position appends a value of 1. An opened run longer
// than 64 gives none, which keeps the loop over opened tabs short. It charges one unit of budget
// per segment.
std::optional<std::uint64_t> StretchComparison::pagesKey(const Strip &s) const {
    constexpr std::size_t kLongestOpened = 64;
    hashPages();
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < s.count(); ++i) {
        const auto &seg = s[i];
        if (!seg.opened) {
            key = mulMod(key, tables_.powers[seg.length]) + hashOf(tables_.placePageHashes, seg.from, seg.length);
            key = key >= kMod ? key - kMod : key;
            continue;
        }
        if (seg.length > kLongestOpened) return std::nullopt;
        for (std::uint32_t k = 0; k < seg.length; ++k) {
            key = mulMod(key, kBase) + 1;
            key = key >= kMod ? key - kMod : key;
        }
    }
    budget_.spend(s.count());
    return key;
}

// Whether every segment overlapping [from, to) is opened; an empty range, or one past the strip,
// answers true.
bool StretchComparison::onlyOpened(const Strip &s, std::size_t from, std::size_t to) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.count(); ++i) {
        const auto end = start + s[i].length;
        if (end > from && start < to && !s[i].opened) return false;
        start = end;
    }
    return true;
}
// The opposite test: no opened segment overlaps [from, to).
bool StretchComparison::onlyStanding(const Strip &s, std::size_t from, std::size_t to) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.count(); ++i) {
        const auto end = start + s[i].length;
        if (end > from && start < to && s[i].opened) return false;
        start = end;
    }
    return true;
}

// A counting sort by address: starts[a] to starts[a + 1] bound the positions of address a in `at`,
// in ascending order, so within() can halve them. Every address must be below pages_.addresses().
// The flag is set first, so the build runs once per object.
void StretchComparison::indexAddresses() const {
    if (indexed_) return;
    indexed_ = true;
    const auto index = [](std::span<const std::uint32_t> addresses, std::size_t size, std::vector<std::uint32_t> &starts,
                          std::vector<std::uint32_t> &at) {
        starts.assign(size + 1, 0);
        for (const auto a : addresses) ++starts[a + 1];
        for (std::size_t a = 0; a < size; ++a) starts[a + 1] += starts[a];
        at.resize(addresses.size());
        std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
        for (std::size_t i = 0; i < addresses.size(); ++i) at[next[addresses[i]]++] = std::uint32_t(i);
    };
    const auto addresses = pages_.addresses();
    index(pages_.placeAddresses, addresses, tables_.placeStarts, tables_.places);
    index(pages_.tabAddresses, addresses, tables_.tabStarts, tables_.tabs);
}

namespace {

// The entries of one address in [from, to), from a list by address.
std::span<const std::uint32_t> within(const std::vector<std::uint32_t> &starts, const std::vector<std::uint32_t> &at,
                                      std::uint32_t address, std::size_t from, std::size_t to) {
    // An address outside the index, or an empty range, finds nothing.
    if (std::size_t(address) + 1 >= starts.size() || from >= to) return {};
    const auto *first = at.data() + starts[address];
    const auto *last = at.data() + starts[address + 1];
    const auto *lo = std::lower_bound(first, last, std::uint32_t(from));
    // Positions are stored in 32 bits, so `to` is capped at the largest such value.
    const auto *hi = std::lower_bound(lo, last, std::uint32_t(std::min<std::size_t>(to, std::numeric_limits<std::uint32_t>::max())));
    return {lo, hi};
}

}  // namespace

// Appends, in ascending order, the strip positions in [from, to) that may show the address: every
// opened position, and each standing position whose place has it, found in the place index and
// mapped back by start + (place − seg.from).
void StretchComparison::stripPositionsOf(const Strip &s, std::uint32_t address, std::size_t from, std::size_t to,
                                         std::vector<std::size_t> &out) const {
    indexAddresses();
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.count() && start < to; ++i) {
        const auto &seg = s[i];
        const auto lo = std::max(start, from);
        const auto hi = std::min<std::size_t>(start + seg.length, to);
        if (lo < hi) {
            if (seg.opened) {
                budget_.spend(hi - lo);
                for (auto p = lo; p < hi; ++p) out.push_back(p);
            } else {
                const auto found = within(tables_.placeStarts, tables_.places, address, seg.from + (lo - start), seg.from + (hi - start));
                budget_.spend(found.size() + 1);
                for (const auto place : found) out.push_back(start + (place - seg.from));
            }
        }
        start += seg.length;
    }
}

// Up to so many tabs are read one by one rather than found by halving the list of an address,
// which for a page shown at thousands of tabs takes longer.
constexpr std::size_t kReadInTurn = 16;

void StretchComparison::tabPositionsOf(std::uint32_t address, std::size_t from, std::size_t to, std::vector<std::size_t> &out) const {
    indexAddresses();
    to = std::min(to, m_);
    // A short range is scanned directly; a longer one halves the address's list.
    if (from < to && to - from <= kReadInTurn) {
        const auto before = out.size();
        for (auto t = from; t < to; ++t)
            if (pages_.tabAddresses[t] == address) out.push_back(t);
        // Charges one unit for each tab found, plus one.
        budget_.spend(out.size() - before + 1);
        return;
    }
    const auto found = tabsShowing(address, from, to);
    out.insert(out.end(), found.begin(), found.end());
}
// The span points into the shared tables' index.
std::span<const std::uint32_t> StretchComparison::tabsShowing(std::uint32_t address, std::size_t from, std::size_t to) const {
    indexAddresses();
    const auto found = within(tables_.tabStarts, tables_.tabs, address, from, std::min(to, m_));
    budget_.spend(found.size() + 1);
    return found;
}

// Answers the first tab of the address in [from, to), or the last when asked, or none.
std::optional<std::size_t> StretchComparison::tabOf(std::uint32_t address, std::size_t from, std::size_t to, bool last) const {
    indexAddresses();
    budget_.spend();
    to = std::min(to, m_);
    if (from < to && to - from <= kReadInTurn) {
        for (std::size_t k = 0; k < to - from; ++k)
            if (const auto t = last ? to - 1 - k : from + k; pages_.tabAddresses[t] == address) return t;
        return std::nullopt;
    }
    const auto found = within(tables_.tabStarts, tables_.tabs, address, from, to);
    if (found.empty()) return std::nullopt;
    return last ? found.back() : found.front();
}

// How many places from p, or ending at p when backward, show one page by both address and title,
// up to limit; at least 1 once limit is not 0.
std::size_t StretchComparison::placeRun(std::size_t p, std::size_t limit, bool backward) const {
    if (limit == 0) return 0;
    hashPages();
    // A stretch shows one page where it equals itself shifted by one.
    return longest(1, limit, [&](std::size_t length) {
        budget_.spend();
        const auto from = backward ? p + 1 - length : p;
        return hashOf(tables_.placePageHashes, from, length - 1) == hashOf(tables_.placePageHashes, from + 1, length - 1);
    });
}

bool StretchComparison::samePlaces(std::size_t a, std::size_t b) const {
    budget_.spend();
    // Titles are compared by hash alone.
    return pages_.placeAddresses[a] == pages_.placeAddresses[b] && pages_.places[a].titleHash == pages_.places[b].titleHash;
}
bool StretchComparison::samePageAt(const Strip &s, std::size_t a, std::size_t b) const {
    const auto p = placeAt(s, a);
    const auto q = placeAt(s, b);
    return p && q && samePlaces(*p, *q);
}

// The length of the one-page run at strip position `at`, forward or ending there when backward,
// carried into neighbouring standing segments whose edge place shows the same page; 0 past the
// strip's end or in an opened segment.
std::size_t StretchComparison::stripRun(const Strip &s, std::size_t at, bool backward) const {
    std::size_t i = 0;
    std::size_t start = 0;
    for (; i < s.count() && at >= start + s[i].length; ++i) start += s[i].length;
    if (i == s.count() || s[i].opened) return 0;
    const auto place = s[i].from + (at - start);
    // The room left in this segment in the direction of the walk.
    std::size_t within = backward ? at - start + 1 : s[i].length - (at - start);
    auto run = placeRun(place, within, backward);
    auto total = run;
    // On into the next segments while they go on showing it.
    while (run == within && (backward ? i > 0 : i + 1 < s.count())) {
        const auto &seg = s[backward ? --i : ++i];
        // The edge place is the segment's last when walking backward and its first when walking
        // forward; an opened segment or a different page ends the run.
        const auto first = backward ? seg.from + seg.length - 1 : seg.from;
        if (seg.opened || !samePlaces(first, place)) break;
        within = seg.length;
        run = placeRun(first, within, backward);
        total += run;
    }
    return total;
}

std::size_t StretchComparison::repeats(const Strip &s, std::size_t at, std::size_t length, std::size_t t, bool backward,
                                      std::size_t most) const {
    // No more copies are counted than whole ones fit in the tabs before t, or from t to the end.
    most = std::min(most, (backward ? t : m_ - std::min(t, m_)) / std::max<std::size_t>(length, 1));
    // copy(k) compares the strip with the k-th copy: at t + (k − 1)·length going forward, or at t
    // − k·length going backward.
    const auto copy = [&](std::size_t k) { return stripCommon(s, at, backward ? t - k * length : t + (k - 1) * length) >= length; };
    if (most == 0 || !copy(1)) return 0;
    // An opened tab may show any page: each copy compared by itself.
    if (!onlyStanding(s, at, at + length)) {
        std::size_t k = 1;
        while (k < most && copy(k + 1)) ++k;
        return k;
    }
    // Else k copies in a row where the tabs they span equal themselves shifted by one copy.
    return longest(1, most, [&](std::size_t k) {
        budget_.spend();
        const auto span = (k - 1) * length;
        const auto from = backward ? t - k * length : t;
        return hashOf(tables_.tabHashes, from, span) == hashOf(tables_.tabHashes, from + length, span);
    });
}

}  // namespace ondrake
