#include "ActionCandidates.h"

#include <algorithm>

// The places near a difference worth trying, and every action near a short one.
namespace ondrake {

namespace {

std::ptrdiff_t signedOf(std::size_t v) { return std::ptrdiff_t(v); }

void addUnique(std::vector<std::size_t> &to, std::size_t p) {
    if (std::find(to.begin(), to.end(), p) == to.end()) to.push_back(p);
}

}  // namespace

ActionCandidates::Edges ActionCandidates::edgesOf(const Strip &s, std::size_t skips) const {
    const auto length = s.length();
    Edges e;
    std::size_t h = cmp_.stripCommon(s, 0, 0);
    for (std::size_t k = 0; k < 3; ++k) {
        e.head[k] = h;
        if (k < skips && h < length && h < m_) h += 1 + cmp_.stripCommon(s, h + 1, h + 1);
    }
    std::size_t tail = cmp_.stripCommonBefore(s, length, m_);
    for (std::size_t k = 0; k < 3; ++k) {
        e.tailStart[k] = length - std::min(tail, length);
        if (k < skips && tail < length && tail < m_) tail += 1 + cmp_.stripCommonBefore(s, length - tail - 1, m_ - tail - 1);
    }
    return e;
}

bool ActionCandidates::isShort(const Strip &s) const {
    const auto length = s.length();
    const auto e = edgesOf(s, 0);
    const auto h = e.head[0];
    const auto tail = length - e.tailStart[0];
    const auto inStrip = length > h + tail ? length - h - tail : 0;
    const auto inTabs = m_ > h + tail ? m_ - h - tail : 0;
    return std::max(inStrip, inTabs) <= kShortDifference;
}

std::array<std::size_t, 2> ActionCandidates::titledEnds(const Strip &s, std::ptrdiff_t shiftBy) const {
    const auto length = s.length();
    cmp_.hashPages();
    const auto head = cmp_.stripCommon(s, 0, 0, true);
    const auto tail = signedOf(length - std::min(length, cmp_.stripCommonBefore(s, length, m_, true))) - shiftBy;
    return {head, std::size_t(std::max<std::ptrdiff_t>(tail, 0))};
}

void ActionCandidates::within(const Strip &s, std::size_t lo, std::size_t hi, std::size_t size, const Activity &active,
                              std::span<const std::size_t> titled, std::vector<std::size_t> &out) const {
    if (lo > hi) return;
    const auto offer = [&](std::size_t p) {
        if (p >= lo && p <= hi) addUnique(out, p);
    };
    offer(hi);
    offer(lo);
    for (const auto p : titled) offer(p);
    const auto near = [&](std::size_t v) {
        for (const auto d : {std::ptrdiff_t(0), std::ptrdiff_t(1), -std::ptrdiff_t(1), -signedOf(size), -signedOf(size) + 1,
                             -signedOf(size) - 1})
            if (signedOf(v) + d >= 0) offer(std::size_t(signedOf(v) + d));
    };
    // This poll's active tab, where the strip's start lines up with this poll's and where its
    // end does.
    if (activeTab_) {
        near(*activeTab_);
        if (const auto fromEnd = m_ - *activeTab_; fromEnd <= s.length()) near(s.length() - fromEnd);
    }
    active.edges(near);
    cmp_.budget().spend(out.size());
    // Along a short slide, where a title changes tells which of identical tabs the action took.
    constexpr std::size_t kShortStretch = 64;
    if (hi - lo > kShortStretch) return;
    cmp_.budget().spend(hi - lo);
    // From the place before lo: the titles there and after.
    const auto first = lo > 0 ? lo - 1 : 0;
    std::size_t start = 0;
    QStringView before;
    for (std::size_t i = 0; i < s.count() && start <= hi; start += s[i].length, ++i) {
        if (start + s[i].length <= first) continue;
        for (auto at = std::max(start, first); at < start + s[i].length && at <= hi; ++at) {
            const auto title = s[i].opened ? QStringView() : pages_.places[s[i].from + (at - start)].title;
            if (at > lo && title != before) offer(at);
            before = title;
        }
    }
}

void ActionCandidates::openOrClose(const Strip &s, const Activity &active, int spare, const Edges &e, std::vector<Op> &out) const {
    const auto length = s.length();
    const bool open = m_ > length;
    const auto c = open ? m_ - length : length - m_;
    const auto last = open ? length : m_;  // the last place the action may start at
    const auto shiftBy = open ? std::ptrdiff_t(0) : signedOf(c);
    const auto titled = titledEnds(s, shiftBy);
    std::vector<std::size_t> at;
    // A start whose tabs before it show this poll's but for k1, and after it but for k2.
    for (int k1 = 0; k1 <= std::min(spare, 2); ++k1)
        for (int k2 = 0; k1 + k2 <= std::min(spare, 2); ++k2) {
            const auto lo = std::max<std::ptrdiff_t>(signedOf(e.tailStart[std::size_t(k2)]) - shiftBy, 0);
            const auto hi = std::min(e.head[std::size_t(k1)], last);
            if (lo <= signedOf(hi)) within(s, std::size_t(lo), hi, c, active, titled, at);
        }
    for (const auto a : at) {
        if (open) {
            out.push_back({Op::Kind::open, a, c, 0, false});
            out.push_back({Op::Kind::open, a, c, 0, true});
        } else {
            out.push_back({Op::Kind::close, a, c, 0, false});
        }
    }
}

void ActionCandidates::everyNear(const Strip &s, const Activity &active, const std::function<bool(const Op &)> &visit) const {
    const auto length = s.length();
    const auto e = edgesOf(s, 0);
    const auto lo = std::min(e.head[0], e.tailStart[0]);
    const auto hi = std::min(std::max(e.head[0], e.tailStart[0]), length);
    const auto titled = titledEnds(s, 0);
    // Every place of the difference and one each side, and where slides end beyond.
    std::vector<std::size_t> at;
    const auto from = lo > 0 ? lo - 1 : 0;
    const auto to = std::min(length, hi + 1);
    within(s, 0, from, 0, active, titled, at);
    within(s, to, length, 0, active, titled, at);
    for (auto p = from; p <= to; ++p) at.push_back(p);
    cmp_.budget().spendSorting(at.size());
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    cmp_.budget().spend(at.size());
    const auto opened = (m_ > length ? m_ - length : 0) + (hi - lo) + 1;
    // Not begun where the budget cannot try them all, a difference's actions growing with its
    // cube: which were tried would then be where the search stopped.
    const auto places = double(at.size());
    const auto offers = 2 * double(opened) * places + places * places * places / 6 + places * places / 2;
    if (offers * double(kStepsToTry) > double(cmp_.budget().left())) return;
    // Each paid as it is offered.
    const auto offer = [&](const Op &op) {
        cmp_.budget().spend();
        return !cmp_.budget().exhausted() && visit(op);
    };
    // By kind, the cheaper first: opened, dragged alone, dragged in blocks, closed.
    for (std::size_t c = 1; c <= opened; ++c)
        for (const auto a : at)
            if (!offer({Op::Kind::open, a, c, 0, false}) || !offer({Op::Kind::open, a, c, 0, true})) return;
    const auto move = [&](std::size_t x, std::size_t z, std::size_t y) { return offer({Op::Kind::move, x, z, y, false}); };
    for (std::size_t j = 0; j < at.size(); ++j) {
        const bool next = j + 1 < at.size() && at[j + 1] == at[j] + 1;
        for (std::size_t i = 0; i < j; ++i) {
            // The tab before the second block, or (past the one after it) the tab after the first.
            if (at[j] == at[i] + 1)
                for (auto k = j + 1; k < at.size(); ++k)
                    if (!move(at[i], at[j], at[k])) return;
            if (next && at[j] > at[i] + 1 && !move(at[i], at[j], at[j] + 1)) return;
        }
    }
    for (std::size_t j = 0; j < at.size(); ++j)
        for (std::size_t i = 0; i < j && at[i] + 1 < at[j]; ++i)
            for (auto k = j + 1; k < at.size(); ++k)
                if (at[k] > at[j] + 1 && !move(at[i], at[j], at[k])) return;
    for (std::size_t i = 0; i < at.size(); ++i)
        for (auto j = i + 1; j < at.size() && at[j] - at[i] < length; ++j)
            if (!offer({Op::Kind::close, at[i], at[j] - at[i], 0, false})) return;
}

}  // namespace ondrake
