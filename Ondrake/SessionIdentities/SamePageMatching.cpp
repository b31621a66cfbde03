/*
 * Pairs each tab with a remembered place at the same address, preferring a place whose title
 * matches too. URLs are numbered by hash, places first, or taken as numbers from the caller; they
 * are then renumbered densely in the order of each address's first place, and both sides are
 * bucketed per address by a counting sort. A Pairing then visits each address that has tabs. It
 * keeps the answer for each tab and a taken flag for each place, so no place is given twice. Each
 * address sees only its own places, so one address cannot disturb another.
 */
#include "SamePageMatching.h"

#include "Platform/TextHash.h"

#include <QHash>

#include <algorithm>

namespace ondrake {

namespace {

using Matching = std::vector<std::optional<std::size_t>>;

// Members of each address, laid out one address after the other in their own order.
struct Grouped {
    std::vector<std::size_t> start;    // of each address, and one past the last
    std::vector<std::size_t> members;  // positions in the caller's list

    // The group must be below the count given to group(); the span views members, so it is valid
    // only while this Grouped lives.
    std::span<const std::size_t> of(std::size_t group) const {
        return std::span(members).subspan(start[group], start[group + 1] - start[group]);
    }
};

// A counting sort: entries with a negative group are left out, and each group's members keep
// ascending position. For groupOf {1, -1, 0, 1} and two groups, the counts give start {0, 1, 3}
// and members {2, 0, 3}, so group 0 holds 2 and group 1 holds 0 and 3. Every group number must be
// below `groups`.
Grouped group(const std::vector<int> &groupOf, std::size_t groups) {
    Grouped grouped;
    grouped.start.assign(groups + 1, 0);
    for (const int g : groupOf)
        if (g >= 0) ++grouped.start[std::size_t(g) + 1];
    for (std::size_t g = 0; g < groups; ++g) grouped.start[g + 1] += grouped.start[g];
    grouped.members.resize(grouped.start[groups]);
    auto next = grouped.start;
    for (std::size_t i = 0; i < groupOf.size(); ++i)
        if (groupOf[i] >= 0) grouped.members[next[std::size_t(groupOf[i])]++] = i;
    return grouped;
}

// Holds views of both key lists and of the cost, which must outlive it; result_ has one slot per
// tab and taken_ one flag per place, and take() is the only writer of both.
class Pairing {
public:
    Pairing(std::span<const PageKey> tabs, std::span<const PageKey> places, const MatchingCost &cost)
        : tabs_(tabs), places_(places), cost_(cost), result_(tabs.size()), taken_(places.size(), false) {}

    // The tab's cheapest free place among these, with its title when asked; the earlier on a tie.
    void takeCheapest(std::size_t tab, std::span<const std::size_t> places, bool sameTitle) {
        std::optional<std::size_t> best;
        std::int64_t least = 0;
        for (const auto p : places) {
            if (taken_[p] || (sameTitle && places_[p].title != tabs_[tab].title)) continue;
            const auto c = cost_(tab, p);
            // `!best` lets the first eligible place in, whatever `least` holds; only a strictly
            // lower cost replaces it, which keeps the earlier place on a tie.
            if (!best || c < least) {
                best = p;
                least = c;
                if (c == 0) break;  // nothing later is strictly cheaper
            }
        }
        // When every place is taken or of another title, the tab is left as it was.
        if (best) take(tab, *best);
    }

    // Tabs of one address (and title), paired together with the free places given, in order.
    void matchTogether(const std::vector<std::size_t> &rows, std::span<const std::size_t> places, bool sameTitle) {
        // One row has no order to keep, so it takes the cheapest free place directly.
        if (rows.size() == 1) {
            takeCheapest(rows.front(), places, sameTitle);
            return;
        }
        // These are the free places, of the first row's title when sameTitle is set: callers then
        // pass rows of one title, so the first row stands for all.
        std::vector<std::size_t> columns;
        for (const auto p : places)
            if (!taken_[p] && (!sameTitle || places_[p].title == tabs_[rows.front()].title)) columns.push_back(p);
        if (columns.empty()) return;
        // Indices here are positions in rows and columns; the matcher answers, for each row, a
        // column index or none, and the loop below maps these back to tab and place.
        const auto matching = orderKeepingMatching(rows.size(), columns.size(), [&](std::size_t r, std::size_t c) {
            return cost_(rows[r], columns[c]);
        });
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (matching[r]) take(rows[r], columns[*matching[r]]);
    }

    // Every tab and place given here shows one address. A lone tab with a lone place takes it with
    // no cost or title check; a lone tab among several places tries the places of its title first,
    // then any.
    void matchAddress(std::span<const std::size_t> tabs, std::span<const std::size_t> places) {
        if (tabs.size() == 1) {
            const auto tab = tabs.front();
            if (places.size() == 1) {
                take(tab, places.front());
                return;
            }
            takeCheapest(tab, places, true);
            if (!result_[tab]) takeCheapest(tab, places, false);
            return;
        }
        // Titles first: each title's tabs together, in the order their first tab stands, with
        // the places of that title alone, so that many titles cost no more than one.
        QHash<HashedText, int> numberOf;
        // Title numbers follow the order of each title's first tab; HashedText carries the stored
        // hash, so no title is hashed again.
        std::vector<int> tabTitle;
        tabTitle.reserve(tabs.size());
        for (const auto t : tabs) {
            const HashedText title(tabs_[t].title, tabs_[t].titleHash);
            auto found = numberOf.constFind(title);
            if (found == numberOf.cend()) found = numberOf.insert(title, int(numberOf.size()));
            tabTitle.push_back(*found);
        }
        std::vector<int> placeTitle;
        placeTitle.reserve(places.size());
        // A place whose title no tab of this address has gets -1 and joins no title group; it
        // stays open for the pass by address alone.
        for (const auto p : places) placeTitle.push_back(numberOf.value(HashedText(places_[p].title, places_[p].titleHash), -1));
        const auto titles = std::size_t(numberOf.size());
        const auto tabsOf = group(tabTitle, titles);
        const auto placesOf = group(placeTitle, titles);
        std::vector<std::size_t> rows;
        std::vector<std::size_t> columns;
        // A title with no places leaves its tabs for the second pass.
        for (std::size_t g = 0; g < titles; ++g) {
            if (placesOf.of(g).empty()) continue;
            rows.clear();
            // Grouped members are ascending positions in `tabs`, so the rows keep the tabs' own
            // order.
            for (const auto k : tabsOf.of(g)) rows.push_back(tabs[k]);
            columns.clear();
            for (const auto k : placesOf.of(g)) columns.push_back(places[k]);
            matchTogether(rows, columns, true);
        }
        // Tabs still without a place are matched in order against all places of the address;
        // matchTogether skips the places already taken.
        std::vector<std::size_t> rest;
        for (const auto t : tabs)
            if (!result_[t]) rest.push_back(t);
        if (!rest.empty()) matchTogether(rest, places, false);
    }

    // Moves the answer out; the Pairing holds no result afterwards.
    Matching result() && { return std::move(result_); }

private:
    void take(std::size_t tab, std::size_t place) {
        result_[tab] = place;
        taken_[place] = true;
    }

    std::span<const PageKey> tabs_;
    std::span<const PageKey> places_;
    const MatchingCost &cost_;
    Matching result_;
    std::vector<bool> taken_;
};

}  // namespace

// Places are numbered first, so every place address is below the place count. A tab URL that no
// place has gets a larger number, which the overload below treats as no address.
std::vector<std::optional<std::size_t>> matchSamePages(std::span<const PageKey> tabs, std::span<const PageKey> places,
                                                       const MatchingCost &cost) {
    // With either side empty, every tab gets none.
    if (tabs.empty() || places.empty()) return Matching(tabs.size());
    QHash<HashedText, std::uint32_t> numberOf;
    numberOf.reserve(qsizetype(places.size()));
    const auto numbered = [&](std::span<const PageKey> keys) {
        std::vector<std::uint32_t> numbers;
        numbers.reserve(keys.size());
        for (const auto &key : keys) {
            const HashedText url(key.url);
            auto found = numberOf.constFind(url);
            if (found == numberOf.cend()) found = numberOf.insert(url, std::uint32_t(numberOf.size()));
            numbers.push_back(*found);
        }
        return numbers;
    };
    const auto placeNumbers = numbered(places);
    const auto tabNumbers = numbered(tabs);
    return matchSamePages(tabs, places, tabNumbers, placeNumbers, cost);
}

std::vector<std::optional<std::size_t>> matchSamePages(std::span<const PageKey> tabs, std::span<const PageKey> places,
                                                       std::span<const std::uint32_t> tabAddresses,
                                                       std::span<const std::uint32_t> placeAddresses, const MatchingCost &cost) {
    if (tabs.empty() || places.empty()) return Matching(tabs.size());
    // Addresses numbered afresh in the order of their first place; a tab of no such address has none.
    std::uint32_t most = 0;
    for (const auto a : placeAddresses) most = std::max(most, a);
    std::vector<int> dense(std::size_t(most) + 1, -1);
    std::size_t addresses = 0;
    std::vector<int> placeAddress(places.size());
    for (std::size_t p = 0; p < places.size(); ++p) {
        auto &d = dense[placeAddresses[p]];
        if (d < 0) d = int(addresses++);
        placeAddress[p] = d;
    }
    std::vector<int> tabAddress(tabs.size(), -1);
    for (std::size_t t = 0; t < tabs.size(); ++t)
        if (tabAddresses[t] <= most) tabAddress[t] = dense[tabAddresses[t]];

    const auto placesOf = group(placeAddress, addresses);
    const auto tabsOf = group(tabAddress, addresses);
    Pairing pairing(tabs, places, cost);
    // Only addresses that have tabs are visited, and each touches only its own places.
    for (std::size_t a = 0; a < addresses; ++a)
        if (const auto rows = tabsOf.of(a); !rows.empty()) pairing.matchAddress(rows, placesOf.of(a));
    return std::move(pairing).result();
}

}  // namespace ondrake
