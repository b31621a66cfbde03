#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ondrake {

using AlignedPairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Pairs of positions (in a, in b), ascending on both sides, whose weights add up to the most
// among the pairings whose path keeps to the diagonals lo <= j - i <= hi, with that total;
// `weight(i, j)` is what pairing a[i] with b[j] is worth, 0 where they may not pair. The band must
// hold both ends' diagonals and one more on each side, to step past a mismatch. Work and memory
// grow with the lengths times the band. Among equally heavy pairings, elements are paired as
// early as they can be.
template<typename Weight>
std::pair<AlignedPairs, std::int64_t> heaviestOnBand(std::size_t aSize, std::size_t bSize, const Weight &weight,
                                                     std::int64_t lo, std::int64_t hi) {
    const auto n = std::int64_t(aSize);
    const auto m = std::int64_t(bSize);
    // A copy of our own, whose captures no store of the loop can alias, so they stay in registers.
    const Weight weightOf = weight;
    constexpr std::int64_t kUnreachable = -1;
    // Two rows of the table, i and i + 1, each a diagonal j - i - lo + 1 across: best[k] is the
    // heaviest pairing of a[i..] with b[j..]. A column on either side of the band stays
    // unreachable, so that no step needs a bound checked. Each cell keeps only which step it
    // took, a byte, so that the table's memory is an eighth of the values'.
    const std::int64_t stride = hi - lo + 3;
    std::vector<std::int64_t> next(std::size_t(stride), kUnreachable);
    std::vector<std::int64_t> row(std::size_t(stride), kUnreachable);
    // An enumeration, not a character type, so that writing a step cannot alias what the loop
    // reads.
    enum Step : std::uint8_t { pair, passA, passB, end };
    std::vector<Step> steps(std::size_t((n + 1) * stride), end);
    for (std::int64_t i = n; i >= 0; --i) {
        std::fill(row.begin(), row.end(), kUnreachable);
        const auto from = std::max<std::int64_t>(0, i + lo);
        const auto to = std::min(m, i + hi);
        auto *stepsOfRow = steps.data() + std::size_t(i * stride);
        // From the end of the row back, each cell pairs a[i] with b[j], passes a[i] by or, when
        // what lies right of it weighs more, passes b[j] by: the first of the heaviest. Only the
        // weight right of the cell is carried, so the loop keeps no branch on the values.
        std::int64_t right = kUnreachable;
        std::int64_t j = to;
        if (to == m && j >= from) {
            // The last column pairs nothing: only a[i] passes by, or both lists are done.
            const auto k = std::size_t(m - i - lo + 1);
            const bool done = i == n;
            right = done ? 0 : next[k - 1];
            row[k] = right;
            stepsOfRow[k] = done || right == kUnreachable ? end : passA;
            --j;
        }
        if (i == n) {
            for (; j >= from; --j) {
                const auto k = std::size_t(j - i - lo + 1);
                row[k] = right;
                stepsOfRow[k] = right != kUnreachable ? passB : end;
            }
        } else {
            for (; j >= from; --j) {
                const auto k = std::size_t(j - i - lo + 1);
                const std::int64_t worth = weightOf(std::size_t(i), std::size_t(j));
                const std::int64_t below = next[k];
                // `&`, not `&&`: no branch the values could mispredict.
                const std::int64_t paired = (worth > 0) & (below != kUnreachable) ? below + worth : kUnreachable;
                const std::int64_t passed = next[k - 1];
                const bool pairs = paired >= passed;
                const std::int64_t here = pairs ? paired : passed;
                const Step step = pairs ? (paired != kUnreachable ? pair : end) : passA;
                const bool passesB = right > here;
                right = passesB ? right : here;
                row[k] = right;
                stepsOfRow[k] = passesB ? passB : step;
            }
        }
        std::swap(row, next);
    }

    AlignedPairs pairs;
    std::int64_t i = 0;
    std::int64_t j = 0;
    while (i < n || j < m) {
        switch (steps[std::size_t(i * stride + (j - i - lo + 1))]) {
        case pair: pairs.emplace_back(std::size_t(i), std::size_t(j)); ++i, ++j; break;
        case passA: ++i; break;
        case passB: ++j; break;
        case end: return {std::move(pairs), kUnreachable};
        }
    }
    return {std::move(pairs), next[std::size_t(-lo + 1)]};
}

// The diagonals the narrowest band holds on either side of both ends' diagonals, and the cells it
// takes for sides of n and m elements.
inline constexpr std::size_t kBandMargin = 32;
constexpr std::size_t narrowestBandCells(std::size_t n, std::size_t m) {
    return (n + 1) * (std::max(n, m) - std::min(n, m) + 2 * kBandMargin + 1);
}

// The heaviest pairing of all, found on a band that widens until no path off it could weigh as
// much: `most` holds what each element of a, then of b, is worth at the most in a pair, at least
// `least` or nothing, so a path that strays k diagonals further skips k more elements on each
// side; `slack` is twice what pairs may add beyond their elements' worth. Work grows with the
// lengths times the number of elements left unpaired, and stops before the bands tried would
// take more than `maxCells` in all: then none, or with `orWidest` the heaviest on the widest
// band tried (none when not even the narrowest fits).
template<typename Weight>
std::optional<AlignedPairs> heaviestPairing(std::size_t aSize, std::size_t bSize, const Weight &weight,
                                            std::span<const std::int64_t> most, std::int64_t least,
                                            std::size_t maxCells, std::int64_t slack, bool orWidest = false) {
    const auto n = std::int64_t(aSize);
    const auto m = std::int64_t(bSize);
    std::int64_t total = 0;
    for (const auto w : most) total += w;
    const auto apart = m > n ? m - n : n - m;
    std::optional<AlignedPairs> widest;
    std::size_t spent = 0;
    for (auto extra = std::int64_t(kBandMargin);; extra *= 2) {
        const auto lo = std::min<std::int64_t>(0, m - n) - extra;
        const auto hi = std::max<std::int64_t>(0, m - n) + extra;
        spent += std::size_t(n + 1) * std::size_t(hi - lo + 1);
        if (spent > maxCells) return orWidest ? std::move(widest) : std::nullopt;
        auto [pairs, value] = heaviestOnBand(aSize, bSize, weight, lo, hi);
        // Twice what a path off the band could reach: every element it pairs, at its most.
        const auto offBand = total - (apart + 2 * extra + 2) * least + slack;
        if (2 * value >= offBand || extra >= n + m) return std::move(pairs);
        widest = std::move(pairs);
    }
}

// The longest common subsequence of two lists under `same`, by the difference of the fewest
// insertions and deletions, split at the middle of a shortest edit path and solved on each side
// in turn: time grows with the lengths times the size of the difference, memory with the
// lengths. None when a part's difference takes more than `limit` steps from either end, or the
// whole more than `work` comparisons and steps.
template<typename Same>
class ShortestDifference {
public:
    ShortestDifference(const Same &same, std::int64_t limit, std::int64_t work = std::numeric_limits<std::int64_t>::max())
        : same_(same), limit_(limit), work_(work) {}

    std::optional<AlignedPairs> pairs(std::size_t aSize, std::size_t bSize) {
        AlignedPairs pairs;
        // Parts to solve, the leftmost last; a part's equal end follows the parts inside it.
        std::vector<Range> ranges{{0, std::int64_t(aSize), 0, std::int64_t(bSize), false}};
        while (!ranges.empty()) {
            auto r = ranges.back();
            ranges.pop_back();
            if (r.equalEnd) {
                for (auto k = r.i0; k < r.i1; ++k) pairs.emplace_back(std::size_t(k), std::size_t(r.j0 + (k - r.i0)));
                continue;
            }
            while (r.i0 < r.i1 && r.j0 < r.j1 && same(r.i0, r.j0)) pairs.emplace_back(std::size_t(r.i0++), std::size_t(r.j0++));
            auto end = r;
            while (r.i0 < r.i1 && r.j0 < r.j1 && same(r.i1 - 1, r.j1 - 1)) --r.i1, --r.j1;
            if (r.i1 < end.i1) ranges.push_back({r.i1, end.i1, r.j1, end.j1, true});
            if (r.i0 == r.i1 || r.j0 == r.j1) continue;
            std::int64_t x = 0;
            std::int64_t y = 0;
            switch (bisect(r, x, y)) {
            case Split::tooLarge: return std::nullopt;
            case Split::none: continue;
            case Split::found: break;
            }
            if ((x == 0 && y == 0) || (x == r.i1 - r.i0 && y == r.j1 - r.j0)) return std::nullopt;  // no progress
            ranges.push_back({r.i0 + x, r.i1, r.j0 + y, r.j1, false});
            ranges.push_back({r.i0, r.i0 + x, r.j0, r.j0 + y, false});
        }
        return pairs;
    }

private:
    struct Range {
        std::int64_t i0, i1, j0, j1;
        bool equalEnd;  // pairs in order, already found
    };
    enum class Split { found, none, tooLarge };

    bool same(std::int64_t i, std::int64_t j) {
        --work_;
        return same_(std::size_t(i), std::size_t(j));
    }

    // Where the furthest paths from both corners meet, relative to the range's corner.
    Split bisect(const Range &r, std::int64_t &splitX, std::int64_t &splitY) {
        const auto n = r.i1 - r.i0;
        const auto m = r.j1 - r.j0;
        const auto maxD = (n + m + 1) / 2;
        // Paths of more than `limit_` steps are never followed, so need no room.
        const auto offset = std::min(maxD, limit_ + 1);
        forward_.assign(std::size_t(2 * offset + 2), -1);
        backward_.assign(std::size_t(2 * offset + 2), -1);
        forward_[std::size_t(offset + 1)] = 0;
        backward_[std::size_t(offset + 1)] = 0;
        const auto delta = n - m;
        const bool front = delta % 2 != 0;
        std::int64_t k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (std::int64_t d = 0; d < maxD; ++d) {
            work_ -= 2 * d + 2;
            if (d > limit_ || work_ < 0) return Split::tooLarge;
            for (auto k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const auto at = std::size_t(offset + k1);
                auto x1 = k1 == -d || (k1 != d && forward_[at - 1] < forward_[at + 1]) ? forward_[at + 1] : forward_[at - 1] + 1;
                auto y1 = x1 - k1;
                while (x1 < n && y1 < m && same(r.i0 + x1, r.j0 + y1)) ++x1, ++y1;
                forward_[at] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    const auto other = offset + delta - k1;
                    if (other >= 0 && other < std::int64_t(backward_.size()) && backward_[std::size_t(other)] != -1 &&
                        x1 >= n - backward_[std::size_t(other)]) {
                        splitX = x1;
                        splitY = y1;
                        return Split::found;
                    }
                }
            }
            for (auto k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const auto at = std::size_t(offset + k2);
                auto x2 = k2 == -d || (k2 != d && backward_[at - 1] < backward_[at + 1]) ? backward_[at + 1] : backward_[at - 1] + 1;
                auto y2 = x2 - k2;
                while (x2 < n && y2 < m && same(r.i1 - x2 - 1, r.j1 - y2 - 1)) ++x2, ++y2;
                backward_[at] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const auto other = offset + delta - k2;
                    if (other >= 0 && other < std::int64_t(forward_.size()) && forward_[std::size_t(other)] != -1) {
                        const auto x1 = forward_[std::size_t(other)];
                        if (x1 >= n - x2) {
                            splitX = x1;
                            splitY = offset + x1 - other;
                            return Split::found;
                        }
                    }
                }
            }
        }
        return Split::none;
    }

    const Same &same_;
    std::int64_t limit_;
    std::int64_t work_;
    std::vector<std::int64_t> forward_;
    std::vector<std::int64_t> backward_;
};

// The work within which lining up a stretch by its heaviest pairing is made exact; a middle
// larger than that is divided at its pages shown once first. Its narrowest band may take a fixed
// number of cells, and for each tab of the middle as many as a band of two equal sides takes a
// tab, so that the work grows with the window and a window of any size lines up alike.
inline constexpr std::size_t kExactCells = std::size_t(1) << 16;
inline constexpr std::size_t kMaxCells = std::size_t(1) << 20;
inline constexpr std::size_t kBandCellsPerTab = kBandMargin + 1;
// Past this many steps from either end, or past this much work in all, a difference is too large
// to follow: a few hundred tabs opened or closed here and there in a large window are, a whole
// window reordered is not.
inline constexpr std::int64_t kMaxDifference = 8192;
inline constexpr std::int64_t kDifferenceWorkPerTab = 4;
inline constexpr std::int64_t kDifferenceWork = std::int64_t(1) << 16;

// The pairs that find the shorter of two sequences in order in the longer, each element as early
// as it can; none when it does not stand in it whole.
template<typename Same>
std::optional<AlignedPairs> embedding(std::size_t n, std::size_t m, const Same &same) {
    AlignedPairs pairs;
    if (n <= m) {
        for (std::size_t i = 0, j = 0; i < n; ++i, ++j) {
            while (j < m && !same(i, j)) ++j;
            if (j == m) return std::nullopt;
            pairs.emplace_back(i, j);
        }
    } else {
        for (std::size_t i = 0, j = 0; j < m; ++i, ++j) {
            while (i < n && !same(i, j)) ++i;
            if (i == n) return std::nullopt;
            pairs.emplace_back(i, j);
        }
    }
    return pairs;
}

// Two sequences lined up: the equal ends first, then the middle as heavily as can be, where
// `worth(i, j)` is what pairing a[i] with b[j] is worth (0: they may not pair), `same(i, j)`
// whether they are equal, and `most(i, fromA)` the most an element is worth when equal to
// another (0 when it is equal to none), less than any such worth is `least`, and `slack` what
// pairs of unequal elements add at the most. A middle whose elements that can be equal are all
// worth alike is lined up by its difference when it is more than a few changes. Answers the pairs;
// when the middle is too large to line up, none, or with `always` the ends alone.
template<typename Worth, typename Same, typename Most>
std::optional<AlignedPairs> alignSequences(std::size_t n, std::size_t m, const Worth &worth, const Same &same, const Most &most,
                                           std::int64_t least, std::int64_t slack, bool always) {
    AlignedPairs pairs;
    std::size_t head = 0;
    while (head < n && head < m && same(head, head)) {
        pairs.emplace_back(head, head);
        ++head;
    }
    std::size_t tail = 0;
    while (head + tail < n && head + tail < m && same(n - 1 - tail, m - 1 - tail)) ++tail;
    const auto middleN = n - head - tail;
    const auto middleM = m - head - tail;
    if (middleN > 0 && middleM > 0) {
        std::vector<std::int64_t> mostOf;
        mostOf.reserve(middleN + middleM);
        for (std::size_t i = 0; i < middleN; ++i) mostOf.push_back(most(head + i, true));
        for (std::size_t j = 0; j < middleM; ++j) mostOf.push_back(most(head + j, false));
        std::int64_t alike = 0;
        bool uniform = true;
        std::size_t unequal = 0;  // elements equal to none
        for (const auto w : mostOf) {
            if (w == 0) ++unequal;
            else if (alike == 0) alike = w;
            else uniform = uniform && w == alike;
        }
        const auto at = [worth, head](std::size_t i, std::size_t j) { return worth(head + i, head + j); };
        const auto sameAt = [&](std::size_t i, std::size_t j) { return same(head + i, head + j); };
        // Only closes or only opens: the shorter side stands in the longer in order, and every
        // one of it pairs, as early as it can.
        auto found = embedding(middleN, middleM, sameAt);
        const auto difference = [&] {
            return ShortestDifference(sameAt, kMaxDifference, kDifferenceWorkPerTab * std::int64_t(middleN + middleM) + kDifferenceWork)
                .pairs(middleN, middleM);
        };
        // Where all are worth alike a small difference is found faster than by a table. Past the
        // exact table, a middle is not worth more than a band around the diagonal at about twice
        // the work of its narrowest, the widest band tried: work that grows with the window.
        const auto bandCells = narrowestBandCells(middleN, middleM);
        const auto heaviest = [&](std::size_t cells, bool orWidest) {
            return heaviestPairing(middleN, middleM, at, mostOf, least, cells, std::int64_t(unequal) * least + 2 * slack, orWidest);
        };
        if (!found) found = heaviest(kExactCells, false);
        if (!found && uniform) found = difference();
        if (!found && bandCells <= kMaxCells + kBandCellsPerTab * (middleN + middleM))
            found = heaviest(std::max(kExactCells, 2 * bandCells), true);
        if (found) {
            for (const auto &[i, j] : *found) pairs.emplace_back(head + i, head + j);
        } else if (!always) {
            return std::nullopt;
        }
    }
    for (std::size_t k = tail; k-- > 0;) pairs.emplace_back(n - 1 - k, m - 1 - k);
    return pairs;
}

}  // namespace ondrake
