#pragma once

#include "SessionIdentities/ActionCandidates.h"
#include "SessionIdentities/ActionReading.h"
#include "SessionIdentities/KeyedTable.h"
#include "SessionIdentities/OwedActions.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace ondrake {

// The search through the readings of one window's poll; the reader's alone.
class ActionReader::Search {
public:
    using Activity = strip::Activity;
    using Op = strip::Op;
    using Strip = strip::Strip;

    Search(const StretchComparison &cmp, const WindowPages &pages, const WindowFocus &focus, Scratch &scratch)
        : cmp_(cmp), pages_(pages), n_(pages.places.size()), m_(pages.tabs.size()), activeTab_(focus.activeTab),
          closedPlaces_(focus.closedPlaces),
          candidates_(cmp, pages, focus.activeTab), buffers_(scratch.actions), ranks_(scratch.ranked), shownOnce_(scratch.shownOnce), owed_(scratch.owed) {}

    struct Found {
        ActionReading reading;
        Strip start;  // the window the actions were done to
        int navigations = 0;
        std::size_t reopens = 0;
        // Once counted, the retitles are exact where they are at most this many; past it, only
        // known to be more.
        std::optional<std::size_t> retitlesExactTo;
    };
    std::optional<Found> best;
    std::vector<std::pair<std::pair<int, std::uint32_t>, Found>> byAddress;  // (opened, address)

    const ActionCandidates &candidates() const { return candidates_; }
    // Readings that close or open a tab alone are kept at any cost among those of as few actions:
    // with another window's, they may read as a tab dragged across.
    void keepAlternatives(std::span<const std::uint32_t> mayHaveLeft, std::span<const std::uint32_t> mayHaveCome) {
        mayHaveLeft_ = mayHaveLeft;
        mayHaveCome_ = mayHaveCome;
    }
    void allow(int actions) {
        most_ = actions;
        buffers_.resize(std::size_t(actions) + 1);
        seen_.resize(std::size_t(actions) + 1);
    }

    // The readings of `ops` actions done to the start, then one that finishes.
    void level(const Strip &start, const Activity &active, std::size_t closedKept, int ops);

    // The reading checked page by page: hashes may, however rarely, agree on different pages.
    bool holds(const Found &f) const;

    // Which tab each reopened place stands at: the tabs opened onto the page of one closed, in
    // order, each taking the first such place left that this system did not close.
    void pairReopened(Found &f) const;

    // Exactly, or (with `upTo`) only as far as to tell whether they are more than that many.
    void countRetitles(Found &f, std::size_t upTo = kEvery) const {
        auto &cost = f.reading.cost_;
        if (f.retitlesExactTo && (*f.retitlesExactTo >= upTo || cost.retitles <= *f.retitlesExactTo)) return;
        std::tie(cost.retitles, cost.retitledTabs) = retitles(f.reading, upTo);
        f.retitlesExactTo = upTo;
    }

private:
    // `spent`: what the actions chosen cost. A reading costs at least that, an action for each
    // left and the tabs it has yet to lose and gain, so where that is more than the cheapest
    // found, nothing below is tried; or, where a tab may have crossed to another window, more
    // actions than the cheapest found takes.
    void descend(const Strip &start, const Activity &startActive, std::size_t closedKept, const Strip &s, const Activity &active,
                 std::vector<Op> &chosen, int left, std::uint64_t spent) {
        if (cmp_.budget().exhausted() || owesMore(start, closedKept, chosen, s, active, left)) return;
        const auto tryOp = [&](const Op &op) {
            if (cmp_.budget().exhausted()) return false;
            const auto cost = spent + ReadingCost::of(op);
            // The last action is judged by what it gives; one before it, also by what it leaves.
            const auto still = best || left > 1 ? stillToBalance(start, closedKept, chosen, &op, left) : 0;
            if (still == kUnreachable || (best && beyond(cost + std::uint64_t(left - 1) * ReadingCost::kAction + still)))
                return true;
            chosen.push_back(op);
            if (left == 1) {
                evaluate(start, startActive, chosen, closedKept);
            } else {
                Strip next = s;
                Activity after = active;
                std::array<std::uint32_t, 3> closed{};
                std::size_t closedCount = 0;
                if (strip::apply(next, after, op, closed, closedCount) &&
                    !onlyDearer(chosen, std::span(closed.data(), closedCount), next, cost, left - 1) &&
                    firstVisit(next, after, chosen.size(), cost))
                    descend(start, startActive, closedKept, next, after, chosen, left - 1, cost);
            }
            chosen.pop_back();
            return true;
        };
        // Where the places the pages point to explain nothing, every first action near the
        // difference, tried as it is found: there may be more than any list should hold.
        if (everywhere_ && chosen.empty()) return candidates_.everyNear(s, active, tryOp);
        auto &ops = buffers_[chosen.size()];
        if (left == 1) {
            // Those that send no tab elsewhere first: once one is found, a finish that sends one
            // takes an action more, and listing those may cost more than all the rest. Each side's
            // are tried before the other's are listed, so that what one finds bounds the other.
            const int spare = most() - int(chosen.size()) - 1;
            const auto edges = candidates_.edgesOf(s, std::size_t(std::clamp(spare, 0, 2)));
            // The deepest action: nothing below it uses the list of those tried.
            auto &tried = triedLast_;
            tried.clear();
            const bool more = eachSide(s, active, edges, 0, spent, ops, chosen.empty(), [&](std::span<const Op> listed) {
                if (spare > 0) tried.insert(tried.end(), listed.begin(), listed.end());
                return std::all_of(listed.begin(), listed.end(), tryOp);
            });
            if (!more || spare == 0 || (best && best->reading.cost_.actions < int(chosen.size()) + 2)) return;
            std::sort(tried.begin(), tried.end(), byPlaces);
            eachSide(s, active, edges, spare, spent, ops, false, [&](std::span<const Op> listed) {
                return std::all_of(listed.begin(), listed.end(),
                                   [&](const Op &op) { return std::binary_search(tried.begin(), tried.end(), op, byPlaces) || tryOp(op); });
            });
            return;
        }
        // The first of three actions stands anywhere near a short difference; of two, one stands
        // at each end of what is left. The kinds quick to list come first; then the drags of
        // blocks, whose ends may be many.
        for (const bool blocks : {false, true}) {
            const auto kinds = kindsToList(start, closedKept, chosen, left, spent, blocks);
            if (!kinds) return;
            ops.clear();
            candidates_.first(s, active, most() - int(chosen.size()) - 2, left == 2, *kinds, ops);
            if (chosen.empty() && left > 2 && candidates_.isShort(s))
                candidates_.everyNear(s, active, [&](const Op &op) {
                    if (kinds->admits(op)) ops.push_back(op);
                    return true;
                });
            cmp_.budget().spendSorting(2 * ops.size());
            if (cmp_.budget().exhausted()) return;
            // By the least a reading with it may cost, in the one sort that finds each action
            // once: the sooner the cheapest reading is found, the less the rest costs.
            ranks_.clear();
            ranks_.reserve(ops.size());
            for (const auto &op : ops) ranks_.push_back({ReadingCost::of(op) + stillToBalance(start, closedKept, chosen, &op, left), op});
            std::sort(ranks_.begin(), ranks_.end(), [](const Ranked &x, const Ranked &y) {
                const auto &a = x.op;
                const auto &b = y.op;
                return std::tie(x.cost, a.kind, a.a, a.b, a.c, a.front) < std::tie(y.cost, b.kind, b.a, b.b, b.c, b.front);
            });
            ops.clear();
            for (const auto &r : ranks_)
                if (ops.empty() || !(ops.back() == r.op)) ops.push_back(r.op);
            cmp_.budget().spendSorting(ops.size());
            cmp_.budget().spend(ops.size());
            for (const auto &op : ops)
                if (!tryOp(op)) return;
        }
    }

    // Lists what finishes from the start of the difference and from its end, and hands each list
    // on, the cheapest first, once it is whole. `inTurns`, each side is listed in turn within a
    // share of the budget that grows fourfold until it is whole: one side may list far fewer,
    // and what it finds bounds the other. Only for a reading of one action that sends no tab
    // elsewhere: after a first action the lists are made again for each first one tried, and
    // with tabs sent elsewhere both sides tend to list many, so there the shares spent in vain
    // would only add up. False where the budget ran out or `each` stopped.
    template <typename Each>
    bool eachSide(const Strip &s, const Activity &active, const ActionCandidates::Edges &edges, int sent, std::uint64_t spent,
                  std::vector<Op> &ops, bool inTurns, const Each &each) {
        const auto &budget = cmp_.budget();
        std::array<bool, 2> listed{};
        for (auto share = inTurns ? n_ + m_ : budget.left(); !(listed[0] && listed[1]); share *= 4) {
            for (const bool fromEnd : {false, true}) {
                if (listed[fromEnd]) continue;
                const auto held = budget.left() > share ? budget.left() - share : 0;
                budget.spend(held);
                ops.clear();
                candidates_.last(s, active, edges, sent, fromEnd, lastKinds(spent), ops);
                const bool cut = budget.exhausted();
                budget.grant(held);
                if (cut && held > 0) continue;
                if (cut) return false;
                listed[fromEnd] = true;
                budget.spend(ops.size());
                rankLast(s, active, ops);
                if (!each(std::span<const Op>(ops))) return false;
            }
        }
        return true;
    }

    // The cheapest first, and of those alike, those that leave every page where this poll shows
    // it: readings that tie come first only by retitling fewer, so the sooner one that retitles
    // nothing is found, the fewer are judged whole.
    void rankLast(const Strip &s, const Activity &active, std::vector<Op> &ops);

    // What to list of the actions before `left` more, the drags of blocks or the others: only
    // those with which a reading may still cost no more than the cheapest found; none where no
    // such reading is left.
    std::optional<ActionCandidates::Kinds> kindsToList(const Strip &start, std::size_t closedKept, std::span<const Op> chosen, int left,
                                                       std::uint64_t spent, bool blocks) const;

    // The drags a last action may be with which a reading still costs no more than the cheapest
    // found, after actions that cost `spent`: any other would be dropped unjudged. (The opens and
    // closes that finish a strip are few, and listed whatever they cost.) Where it can at best
    // tie one that retitles nothing, only those that keep every tab's page.
    ActionCandidates::Kinds lastKinds(std::uint64_t spent);

    // Whether every reading that does `left` more actions to the strip, after `chosen`, takes
    // more actions than allowed: where those are all it may take, what it still owes, the closes
    // and opens that even out the addresses among it.
    bool owesMore(const Strip &start, std::size_t closedKept, std::span<const Op> chosen, const Strip &s, const Activity &active,
                  int left) const {
        if (int(chosen.size()) + left < most()) return false;
        if (!owedKnown_) {
            cmp_.budget().spend(n_ + m_);
            owed_.prepare(pages_, shownOnce_, closedPlaces_, activeTab_);
            owedKnown_ = true;
        }
        const auto u = unbalanced(start, closedKept, chosen, nullptr, left);
        cmp_.budget().spend(s.count());
        return owed_.atLeast(s, active, u.lost > 0, u.gained > 0) > std::size_t(std::max(left, 0));
    }

    // What a reading from `start` must still do to lose the places of each address this poll
    // shows fewer of and gain the tabs of each it shows more of, after `chosen` and any `op`:
    // each lost one closes or goes elsewhere, each gained one opens or is one gone elsewhere, as
    // far as the reading may send tabs elsewhere at all.
    struct Unbalanced {
        std::size_t lost = 0;
        std::size_t gained = 0;
        std::size_t actions = 0;   // left to do to the strip
        std::size_t sendable = 0;  // tabs the reading may still send elsewhere
        // How many of the actions left must open or close, with `sent` tabs sent elsewhere.
        std::size_t opensAndCloses(std::size_t sent) const { return std::size_t(lost > sent) + std::size_t(gained > sent); }
    };
    Unbalanced unbalanced(const Strip &start, std::size_t closedKept, std::span<const Op> chosen, const Op *op, int left) const;
    // What that costs at the least beyond an action each: kUnreachable where the actions left
    // cannot do it.
    std::uint64_t stillToBalance(const Strip &start, std::size_t closedKept, std::span<const Op> chosen, const Op *op, int left) const;
    static constexpr std::uint64_t kUnreachable = std::numeric_limits<std::uint64_t>::max() / 4;
    struct Balance {
        bool known = false;
        std::size_t lost = 0;
        std::size_t gained = 0;
    };
    mutable std::array<Balance, 2> balances_{};  // of the start with this system's closes done, and without
    mutable std::vector<std::int32_t> balanceScratch_;

    // How many actions a reading may take: more than the cheapest found cost more, whatever else
    // they do.
    int most() const { return best ? std::min(most_, best->reading.cost_.actions) : most_; }

    // Whether every reading that finishes with one more action costs more than the cheapest found
    // and could not read as a tab dragged across either: none of the actions so far (the last of
    // which closed `closed`) opens or closes alone a tab of an address that may have crossed, nor
    // could the one to come.
    bool onlyDearer(std::span<const Op> chosen, std::span<const std::uint32_t> closed, const Strip &next, std::uint64_t cost,
                    int left) const {
        if (!keepsAlternatives() || !best || left != 1 || cost + ReadingCost::kAction <= best->reading.cost_.total) return false;
        const auto mayPair = [&](const Op &op) {
            if (op.kind == Op::Kind::move || op.b != 1) return false;
            if (op.kind == Op::Kind::open) return !mayHaveCome_.empty();
            // The last action's closed place is known; an earlier one's, not.
            if (&op != &chosen.back()) return !mayHaveLeft_.empty();
            return !closed.empty() && mightHaveLeft(pages_.placeAddresses[closed[0]]);
        };
        const auto length = next.length();
        return std::none_of(chosen.begin(), chosen.end(), mayPair) && !(length == m_ + 1 && !mayHaveLeft_.empty()) &&
               !(length + 1 == m_ && !mayHaveCome_.empty());
    }
    bool keepsAlternatives() const { return !mayHaveLeft_.empty() || !mayHaveCome_.empty(); }
    bool mightHaveLeft(std::uint32_t address) const {
        return std::binary_search(mayHaveLeft_.begin(), mayHaveLeft_.end(), address);
    }
    bool mightHaveCome(std::uint32_t address) const {
        return std::binary_search(mayHaveCome_.begin(), mayHaveCome_.end(), address);
    }

    // Whether the actions so far give pages and an active tab not yet reached by as many others
    // that cost as little: what follows from there was tried already. Identical tabs make many
    // actions alike.
    bool firstVisit(const Strip &s, const Activity &active, std::size_t depth, std::uint64_t cost);

    // A place's or a tab's page (address and title) as a small number, equal for equal pages,
    // given when first asked for: each is hashed at most once a read.
    std::uint32_t placePage(std::size_t p) const { return pageOf(placePages_, pages_.places, pages_.placeAddresses, p); }
    std::uint32_t tabPage(std::size_t t) const { return pageOf(tabPages_, pages_.tabs, pages_.tabAddresses, t); }
    std::uint32_t pageOf(std::vector<std::uint32_t> &numbers, std::span<const PageKey> side, std::span<const std::uint32_t> addresses,
                         std::size_t i) const {
        if (numbers.empty()) numbers.assign(side.size(), kUnnumbered);
        if (numbers[i] == kUnnumbered) {
            // Numbered from 0 in the order first seen.
            const auto next = std::uint32_t(pageNumbers_.size());
            auto &number = pageNumbers_[pageKey(addresses[i], side[i].titleHash) | 1];
            if (pageNumbers_.size() > next) number = next;
            numbers[i] = number;
            cmp_.budget().spend();
        }
        return numbers[i];
    }
    static constexpr auto kUnnumbered = std::numeric_limits<std::uint32_t>::max();
    // This poll's tabs without a title, ascending; found when first asked for.
    const std::vector<std::uint32_t> &untitledTabs() const {
        if (!untitledKnown_) {
            cmp_.budget().spend(m_);
            for (std::size_t t = 0; t < m_; ++t)
                if (pages_.tabs[t].title.isEmpty()) untitledTabs_.push_back(std::uint32_t(t));
            untitledKnown_ = true;
        }
        return untitledTabs_;
    }
    static std::uint64_t pageKey(std::uint32_t address, std::uint64_t titleHash) {
        return std::uint64_t(address) * 0x9E3779B97F4A7C15ull ^ titleHash;
    }

    // The pages of the places the reading does not keep, counted; found when first needed, as
    // most readings never ask, in time linear in how many there are. The counts are the
    // search's, by page, marked with the reading they count for: one reading's at a time.
    class ClosedPages {
    public:
        ClosedPages(const Search &search, const Strip &start, const Strip &now) : search_(search), start_(start), now_(now) {}
        bool contains(std::uint32_t page) const { return count(page) > 0; }
        bool none() const {
            if (mark_ == 0) mark_ = search_.countClosed(start_, now_, closed_);
            return closed_ == 0;
        }
        // Counts a closed page off, once for each place that showed it.
        bool take(std::uint32_t page) {
            auto &left = count(page);
            if (left == 0) return false;
            --left;
            return true;
        }

    private:
        std::uint32_t &count(std::uint32_t page) const {
            if (mark_ == 0) mark_ = search_.countClosed(start_, now_, closed_);
            return search_.closedCount(page, mark_);
        }
        const Search &search_;
        const Strip &start_;
        const Strip &now_;
        mutable std::uint32_t mark_ = 0;
        mutable std::size_t closed_ = 0;
    };
    template <typename Each>
    void eachClosed(const Strip &start, const Strip &now, const Each &each) const;
    std::uint32_t countClosed(const Strip &start, const Strip &now, std::size_t &closed) const;
    std::uint32_t &closedCount(std::uint32_t page, std::uint32_t mark) const {
        if (page >= closedCounts_.size()) closedCounts_.resize(std::max<std::size_t>(page + 1, 2 * closedCounts_.size()), {0, 0});
        auto &[at, count] = closedCounts_[page];
        if (at != mark) at = mark, count = 0;
        return count;
    }
    // Whether a place keeps its address under a title a page does not take by itself: none again
    // (a tab seen with a title does not go back to loading), or that of a tab the reading closes
    // (its title moving onto a twin is rather that twin staying).
    bool unnatural(std::size_t p, std::size_t t, const ClosedPages &closed) const {
        const auto &place = pages_.places[p];
        const auto &tab = pages_.tabs[t];
        return pages_.placeAddresses[p] == pages_.tabAddresses[t] && !place.title.isEmpty() && place.title != tab.title &&
               (tab.title.isEmpty() || closed.contains(tabPage(t)));
    }
    // Of `length` places from `p` paired with the tabs from `t`, up to one more than `cap`, those
    // whose title changed so.
    std::size_t unnaturalRetitles(std::size_t p, std::size_t t, std::size_t length, std::size_t cap, const ClosedPages &closed) const;

    // Whether the reading retitles nothing; counted once.
    bool keepsNoRetitles(Found &f) {
        countRetitles(f);
        return f.reading.cost_.retitles == 0;
    }
    // Whether every tab the strip keeps shows this poll's page where it stands.
    bool keepsPages(const Strip &s) const;

    // Judges actions done to the starting strip: whether they give this poll, with the tabs sent
    // to another address and a tab activated, in as many actions as are allowed, and at what cost.
    void evaluate(const Strip &start, const Activity &startActive, std::span<const Op> ops, std::size_t closedKept);

    // Whether the reading closes alone a tab that may have left for another window, or opens
    // alone one that may have come from one.
    bool mayPairAcross(const Strip &now, const ActionReading &r) const {
        for (std::size_t i = 0; i < r.closedAloneCount_; ++i)
            if (mightHaveLeft(pages_.placeAddresses[r.closedAlone_[i]])) return true;
        std::size_t t = 0;
        for (std::size_t i = 0; i < now.count(); ++i) {
            if (now[i].opened && now[i].alone && mightHaveCome(pages_.tabAddresses[t])) return true;
            t += now[i].length;
        }
        return false;
    }

    // Tabs the reading opens onto the page of one it closes, each closed tab counted once, up
    // to one more than `most`.
    std::size_t reopened(const Strip &now, ClosedPages &closed, std::size_t most) const {
        std::size_t count = 0;
        std::size_t t = 0;
        for (std::size_t i = 0; i < now.count() && count <= most; ++i) {
            if (now[i].opened) {
                std::uint32_t k = 0;
                for (; k < now[i].length && count <= most; ++k) count += closed.take(tabPage(t + k));
                cmp_.budget().spend(k);
            }
            t += now[i].length;
        }
        return count;
    }

    // Pages that retitled: identical tabs retitle together, so each title of an address that
    // became another counts once, then each tab that did. Told by the numbers of addresses and
    // the hashes of titles, so that a stretch's texts are not read again; paid as it goes, as
    // readings that tie may be many and a window may retitle thousands.
    // Counted only as far as to tell that there are more than `upTo`: a reading that ties the
    // cheapest found loses once it retitles more, and a tab retitled in a long run may show in
    // every stretch of thousands of readings alike.
    std::pair<std::size_t, std::size_t> retitles(const ActionReading &r, std::size_t upTo) const;
    static constexpr auto kEvery = std::numeric_limits<std::size_t>::max();
    // The retitles of one stretch a reading keeps, found once a read: readings that tie share
    // most of their stretches.
    struct StretchRetitles {
        std::vector<std::uint64_t> kinds;  // by address, title before and after; each once, ascending
        std::size_t tabs = 0;
        bool whole = false;  // else counted until the kinds were more than asked for
    };
    const StretchRetitles &retitlesOf(std::uint32_t from, std::size_t t, std::uint32_t length, std::size_t upTo) const;

    bool better(Found &a, Found &b) const {
        if (a.reading.cost_.total != b.reading.cost_.total) return a.reading.cost_.total < b.reading.cost_.total;
        countRetitles(b);
        countRetitles(a, b.reading.cost_.retitles);
        if (a.reading.cost_ < b.reading.cost_ || b.reading.cost_ < a.reading.cost_) return a.reading.cost_ < b.reading.cost_;
        // Of identical tabs, the earlier ones keep the earlier places.
        return earlierPlaces(a.reading, b.reading);
    }

    // Whether at the first place the two readings pair differently, the first pairs it with an
    // earlier tab, or keeps it where the second does not: walked stretch by stretch.
    bool earlierPlaces(const ActionReading &a, const ActionReading &b) const;

    void consider(Found f) {
        const auto keep = [&](std::pair<int, std::uint32_t> key) {
            const auto it = std::find_if(byAddress.begin(), byAddress.end(), [&](const auto &e) { return e.first == key; });
            if (it == byAddress.end()) byAddress.emplace_back(key, f);
            else if (better(f, it->second)) it->second = f;
        };
        for (const auto p : f.reading.closedAlone()) keep({0, pages_.placeAddresses[p]});
        for (const auto t : f.reading.openedAlone()) keep({1, pages_.tabAddresses[t]});
        if (!best || better(f, *best)) best = std::move(f);
    }

    bool beyond(std::uint64_t atLeast) const {
        const auto most = best->reading.cost_.total;
        return keepsAlternatives() ? atLeast / ReadingCost::kAction > most / ReadingCost::kAction : atLeast > most;
    }

    const StretchComparison &cmp_;
    const WindowPages &pages_;
    std::size_t n_;
    std::size_t m_;
    std::optional<std::size_t> activeTab_;
    std::span<const char> closedPlaces_;
    ActionCandidates candidates_;
    std::span<const std::uint32_t> mayHaveLeft_;
    std::span<const std::uint32_t> mayHaveCome_;
    bool everywhere_ = false;
    int most_ = 2;
    // The reader's lists: the actions to try at each depth, and those ranked.
    std::vector<std::vector<Op>> &buffers_;
    std::vector<Op> triedLast_;
    static bool byPlaces(const Op &x, const Op &y) { return std::tie(x.kind, x.a, x.b, x.c, x.front) < std::tie(y.kind, y.a, y.b, y.c, y.front); }
    // For each number of actions, the pages and active tab reached, with the least cost.
    std::vector<std::unordered_map<std::uint64_t, std::uint64_t>> seen_;
    std::vector<Ranked> &ranks_;
    mutable std::vector<std::uint32_t> placePages_;
    mutable std::vector<std::uint32_t> tabPages_;
    mutable KeyedTable<std::uint32_t> pageNumbers_;  // by page key
    const ShownOnce &shownOnce_;  // found by the reader before the search
    OwedActions &owed_;
    mutable bool owedKnown_ = false;
    mutable std::vector<std::uint64_t> otherKinds_;
    mutable std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, StretchRetitles> stretchRetitles_;  // by place, tab, length
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> closedCounts_;  // (the reading's mark, count) by page
    mutable std::uint32_t closedMark_ = 0;
    mutable std::vector<std::uint32_t> untitledTabs_;
    mutable bool untitledKnown_ = false;
};

}  // namespace ondrake
