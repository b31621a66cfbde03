#include "OwedActions.h"

#include <algorithm>

namespace ondrake {

namespace {

constexpr auto kUnseen = ShownOnce::kUnseen;
constexpr auto kMany = ShownOnce::kMany;

}  // namespace

void ShownOnce::find(const WindowPages &pages) {
    const auto count = pages.addresses();
    const auto only = [&](std::span<const std::uint32_t> addresses, std::vector<std::uint32_t> &of) {
        of.assign(count, kUnseen);
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            auto &slot = of[addresses[i]];
            slot = slot == kUnseen ? std::uint32_t(i) : kMany;
        }
    };
    only(pages.placeAddresses, placeOf);
    only(pages.tabAddresses, tabOf);
}

void OwedActions::prepare(const WindowPages &pages, const ShownOnce &once, std::span<const char> closedByThisSystem,
                          std::optional<std::size_t> activeTab) {
    // Nothing of the last window's stays.
    freshTabs_ = freshGroups_ = pinnedCount_ = 0;
    target_.reset();
    follows_ = kNone;
    last_ = tells_ = false;
    const auto &placeOf = once.placeOf;
    const auto &tabOf = once.tabOf;
    const auto n = std::uint32_t(pages.placeAddresses.size());
    const auto m = pages.tabAddresses.size();
    // The pinned place of each tab, if any; then each pinned place's rank in this poll.
    auto &pinnedPlace = pinnedPlace_;
    pinnedPlace.assign(m, kNone);
    for (std::uint32_t p = 0; p < n; ++p) {
        const auto a = pages.placeAddresses[p];
        if (!(p < closedByThisSystem.size() && closedByThisSystem[p] != 0) && placeOf[a] < kMany && tabOf[a] < kMany &&
            pages.places[p].titleHash == pages.tabs[tabOf[a]].titleHash)
            pinnedPlace[tabOf[a]] = p;
    }
    rank_.assign(n, kNone);
    bool fresh = false;
    for (std::size_t t = 0; t < m; ++t) {
        if (const auto p = pinnedPlace[t]; p != kNone) {
            rank_[p] = std::uint32_t(pinnedCount_++);
            freshGroups_ += fresh;
            fresh = false;
        } else if (placeOf[pages.tabAddresses[t]] == kUnseen) {
            ++freshTabs_;
            fresh = true;
        }
    }
    freshGroups_ += fresh;
    // Where nothing is pinned, new or gone, nothing is owed: most polls of few pages.
    tells_ = pinnedCount_ > 0 || freshTabs_ > 0 ||
             std::any_of(pages.placeAddresses.begin(), pages.placeAddresses.end(), [&](std::uint32_t a) { return tabOf[a] == kUnseen; });
    if (!tells_) return;

    vanished_.assign(n, 0);
    pinnedBefore_.assign(n + 1, 0);
    breaksBefore_.assign(n + 1, 0);
    runsBefore_.assign(n + 1, 0);
    lastPinned_.assign(n + 1, kNone);
    lastMarked_.assign(n + 1, kNone);
    for (std::uint32_t p = 0; p < n; ++p) {
        vanished_[p] = tabOf[pages.placeAddresses[p]] == kUnseen;
        const auto before = lastPinned_[p];
        const auto marked = lastMarked_[p];
        pinnedBefore_[p + 1] = pinnedBefore_[p] + isPinned(p);
        breaksBefore_[p + 1] = breaksBefore_[p] + (isPinned(p) && before != kNone && rank_[p] != rank_[before] + 1);
        runsBefore_[p + 1] = runsBefore_[p] + (vanished_[p] && (marked == kNone || !vanished_[marked]));
        lastPinned_[p + 1] = isPinned(p) ? p : before;
        lastMarked_[p + 1] = isPinned(p) || vanished_[p] ? p : marked;
    }
    firstPinned_.assign(n + 1, n);
    firstMarked_.assign(n + 1, n);
    for (auto p = n; p-- > 0;) {
        firstPinned_[p] = isPinned(p) ? p : firstPinned_[p + 1];
        firstMarked_[p] = isPinned(p) || vanished_[p] ? p : firstMarked_[p + 1];
    }

    if (activeTab && *activeTab < m && pinnedPlace[*activeTab] != kNone && (*activeTab == 0 || pinnedPlace[*activeTab - 1] != kNone)) {
        target_ = pinnedPlace[*activeTab];
        follows_ = *activeTab == 0 ? kNone : pinnedPlace[*activeTab - 1];
        last_ = *activeTab + 1 == m;
    }
}

std::size_t OwedActions::atLeast(const strip::Strip &s, const strip::Activity &active, bool closes, bool opens) const {
    if (!tells_) return std::size_t(closes) + std::size_t(opens);
    std::size_t opened = 0;
    std::size_t openedRuns = 0;
    std::size_t pinned = 0;
    std::size_t breaks = 0;
    std::size_t vanishedRuns = 0;
    std::uint32_t firstRank = kNone;
    std::uint32_t lastRank = kNone;
    bool afterVanished = false;  // the last pinned or vanished place so far is vanished
    for (std::size_t i = 0; i < s.count(); ++i) {
        const auto &seg = s[i];
        if (seg.opened) {
            openedRuns += i == 0 || !s[i - 1].opened;
            opened += seg.length;
            continue;
        }
        const auto end = seg.from + seg.length;
        if (const auto first = firstMarked_[seg.from]; first < end) {
            // Vanished places whose run starts here rather than before this stretch.
            const bool startsHere = vanished_[first] && !(lastMarked_[first] != kNone && vanished_[lastMarked_[first]]);
            vanishedRuns += runsBefore_[end] - runsBefore_[seg.from] + (vanished_[first] && !startsHere) -
                            (vanished_[first] && afterVanished);
            afterVanished = vanished_[lastMarked_[end]] != 0;
        }
        if (const auto first = firstPinned_[seg.from]; first < end) {
            const auto last = lastPinned_[end];
            pinned += pinnedBefore_[end] - pinnedBefore_[seg.from];
            breaks += breaksBefore_[last + 1] - breaksBefore_[first + 1] + (lastRank != kNone && rank_[first] != lastRank + 1);
            if (firstRank == kNone) firstRank = rank_[first];
            lastRank = rank_[last];
        }
    }
    // A pinned place closed reopens its page.
    if (pinned < pinnedCount_) return std::numeric_limits<std::size_t>::max() / 2;
    // The pinned places end as they stand in this poll: first the first, last the last.
    if (pinned > 0) breaks += std::size_t(firstRank != 0) + std::size_t(lastRank + 1 != pinnedCount_);
    const auto runsToAdd = freshGroups_ > openedRuns ? freshGroups_ - openedRuns : 0;
    const auto ordering = (breaks + 2) / 3;
    // With `drags` drags, each of which may join two runs of vanished places or add a run of
    // opened tabs as well as put the pinned ones right.
    const auto fewest = [&](std::size_t from, bool mustClose, bool mustOpen) {
        const auto withDrags = [&](std::size_t drags) {
            return drags + std::max<std::size_t>(mustClose, vanishedRuns > drags ? vanishedRuns - drags : 0) +
                   std::max<std::size_t>(mustOpen, runsToAdd > drags ? runsToAdd - drags : 0);
        };
        auto best = withDrags(from);
        for (auto d = from + 1; d <= from + vanishedRuns + runsToAdd; ++d) best = std::min(best, withDrags(d));
        return best;
    };
    const bool mustClose = vanishedRuns > 0;
    const bool mustOpen = opened < freshTabs_;
    // A close or an open told to come may be the very one that moves the activity: told, the
    // activity is left out.
    const auto told = fewest(ordering, mustClose || closes, mustOpen || opens);
    const auto drags = fewest(ordering, mustClose, mustOpen);
    if (!mustMove(s, active)) return std::max(told, drags);
    // One more action, or drags across pinned places, which take two where none stands out.
    return std::max(told, std::min(drags + 1, fewest(std::max<std::size_t>(ordering, breaks == 0 ? 2 : 1), mustClose, mustOpen)));
}

bool OwedActions::mustMove(const strip::Strip &s, const strip::Activity &active) const {
    if (!target_ || active.any) return false;
    const auto placeAt = [&](std::size_t position) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < s.count(); ++i) {
            const auto &seg = s[i];
            if (position < start + seg.length) return seg.opened ? kNone : seg.from + std::uint32_t(position - start);
            start += seg.length;
        }
        return kNone;
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.count(); ++i) {
        const auto &seg = s[i];
        const auto end = seg.from + seg.length;
        if (seg.opened || *target_ < seg.from || *target_ >= end) {
            start += seg.length;
            continue;
        }
        const auto at = start + (*target_ - seg.from);
        for (std::size_t k = 0; k < active.count; ++k)
            if (active.spans[k].first <= at && at < active.spans[k].second) return false;
        if (follows_ == kNone ? at != 0 : at == 0 || placeAt(at - 1) != follows_) return false;
        // Some pinned place after it, or nothing after it in either.
        if (pinnedBefore_[end] > pinnedBefore_[*target_ + 1]) return true;
        for (auto j = i + 1; j < s.count(); ++j)
            if (!s[j].opened && pinnedBefore_[s[j].from + s[j].length] > pinnedBefore_[s[j].from]) return true;
        return last_ && at + 1 == s.length();
    }
    return false;
}

}  // namespace ondrake
