#include "WindowLineUp.h"

#include "SessionIdentities/KeyedTable.h"
#include "SessionIdentities/OrderKeepingMatching.h"
#include "SessionIdentities/SequenceAlignment.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace ondrake {

namespace {

constexpr auto kUnnumbered = std::numeric_limits<std::uint32_t>::max();

bool samePage(const PageKey &a, const PageKey &b) { return a.url == b.url && a.title == b.title; }

// A place lined up with a tab: showing the same page, or the same address under another title.
struct Lined {
    std::size_t place;
    std::size_t tab;
    bool samePage = true;
};

// Pages (address and title) and addresses as small numbers, equal for equal ones, given only to
// the places and tabs that need them.
class Numbers {
public:
    Numbers(const WindowPageKeys &places, const WindowPageKeys &tabs) : places_(places), tabs_(tabs) {}

    void numberPlaces(std::size_t from, std::size_t to) { number(places_, from, to, placePage, placeAddress); }
    void numberTabs(std::size_t from, std::size_t to) { number(tabs_, from, to, tabPage, tabAddress); }
    std::size_t pages() const { return pageAddress.size(); }
    std::size_t addresses() const { return addressCount_; }

    // How many places and tabs of the whole window show each page.
    void countWhole() {
        if (!wholePlaceCount.empty() && wholePlaceCount.size() == pages()) return;
        numberPlaces(0, places_.keys.size());
        numberTabs(0, tabs_.keys.size());
        wholePlaceCount.assign(pages(), 0);
        wholeTabCount.assign(pages(), 0);
        for (const auto k : placePage) ++wholePlaceCount[k];
        for (const auto k : tabPage) ++wholeTabCount[k];
    }

    std::vector<std::uint32_t> placePage, tabPage, placeAddress, tabAddress;
    std::vector<std::uint32_t> pageAddress;
    std::vector<bool> pageUntitled;  // still loading
    std::vector<std::uint32_t> wholePlaceCount, wholeTabCount;

private:
    void number(const WindowPageKeys &side, std::size_t from, std::size_t to, std::vector<std::uint32_t> &page,
                std::vector<std::uint32_t> &address) {
        // Most polls change nothing and number nothing.
        if (placePage.empty() && tabPage.empty()) {
            placePage.assign(places_.keys.size(), kUnnumbered);
            tabPage.assign(tabs_.keys.size(), kUnnumbered);
            placeAddress.assign(places_.keys.size(), 0);
            tabAddress.assign(tabs_.keys.size(), 0);
        }
        if (pageAddress.empty()) pages_.reset(to - from);
        for (std::size_t i = from; i < to; ++i) {
            if (page[i] != kUnnumbered) continue;
            const auto &key = side.keys[i];
            const auto a = addressOf(side, i);
            // By a hash of address and title; the title is compared, and the rare page whose
            // hash another took first is numbered by its text.
            auto &slot = pages_[(std::uint64_t(a) * 0x9E3779B97F4A7C15ull ^ key.titleHash) | 1];
            if (slot == 0) {
                slot = newPage(a, key.title) + 1;
                page[i] = slot - 1;
            } else if (pageAddress[slot - 1] == a && pageTitle_[slot - 1] == key.title) {
                page[i] = slot - 1;
            } else {
                const auto [at, fresh] = clashes_.try_emplace({a, key.title.toString()}, 0);
                if (fresh) at->second = newPage(a, key.title);
                page[i] = at->second;
            }
            address[i] = a;
        }
    }
    std::uint32_t newPage(std::uint32_t address, QStringView title) {
        pageAddress.push_back(address);
        pageTitle_.push_back(title);
        pageUntitled.push_back(title.isEmpty());
        return std::uint32_t(pageAddress.size() - 1);
    }
    // Addresses from 0 in the order first seen.
    std::uint32_t addressOf(const WindowPageKeys &side, std::size_t i) {
        const auto given = side.addresses[i];
        if (given >= dense_.size()) dense_.resize(std::size_t(given) + 1, kUnnumbered);
        if (dense_[given] == kUnnumbered) dense_[given] = std::uint32_t(addressCount_++);
        return dense_[given];
    }

    WindowPageKeys places_;
    WindowPageKeys tabs_;
    KeyedTable<std::uint32_t> pages_;  // by address and title: the page's number, plus one
    std::vector<QStringView> pageTitle_;
    std::map<std::pair<std::uint32_t, QString>, std::uint32_t> clashes_;
    std::vector<std::uint32_t> dense_;
    std::size_t addressCount_ = 0;
};

// The anchors that keep their order on both sides, the most of them; `anchors` come in the
// order of their places.
std::vector<bool> longestInOrder(const std::vector<Lined> &anchors) {
    std::vector<std::int64_t> tabs;
    tabs.reserve(anchors.size());
    for (const auto &a : anchors) tabs.push_back(std::int64_t(a.tab));
    std::vector<bool> chained(anchors.size(), false);
    for (const auto k : longestRisingRun(tabs)) chained[k] = true;
    return chained;
}


class Aligner {
public:
    struct Result {
        std::vector<Lined> inOrder;  // ascending on both sides
        std::vector<Lined> moved;    // pages shown once that moved past others
    };

    Aligner(const WindowPageKeys &places, const WindowPageKeys &tabs)
        : places_(places.keys), tabs_(tabs.keys), numbers_(places, tabs) {}

    Numbers &numbers() { return numbers_; }

    // Places [p0, p1) lined up with tabs [t0, t1).
    Result align(std::size_t p0, std::size_t p1, std::size_t t0, std::size_t t1) {
        Result result;
        while (p0 < p1 && t0 < t1 && samePage(places_[p0], tabs_[t0])) result.inOrder.push_back({p0++, t0++, true});
        std::vector<Lined> tail;
        while (p0 < p1 && t0 < t1 && samePage(places_[p1 - 1], tabs_[t1 - 1])) tail.push_back({--p1, --t1, true});
        if (p0 < p1 && t0 < t1) {
            middle(p0, p1, t0, t1, result);
        }
        result.inOrder.insert(result.inOrder.end(), tail.rbegin(), tail.rend());
        return result;
    }

private:
    void middle(std::size_t p0, std::size_t p1, std::size_t t0, std::size_t t1, Result &result) {
        numbers_.numberPlaces(p0, p1);
        numbers_.numberTabs(t0, t1);
        const auto &placePage = numbers_.placePage;
        const auto &tabPage = numbers_.tabPage;
        const auto &placeAddress = numbers_.placeAddress;
        const auto &tabAddress = numbers_.tabAddress;

        std::vector<std::uint32_t> placeCount(numbers_.pages(), 0);
        std::vector<std::uint32_t> tabCount(numbers_.pages(), 0);
        std::vector<std::size_t> tabOfPage(numbers_.pages(), 0);
        for (auto p = p0; p < p1; ++p) ++placeCount[placePage[p]];
        for (auto t = t0; t < t1; ++t) {
            ++tabCount[tabPage[t]];
            tabOfPage[tabPage[t]] = t;
        }
        auto page = retitles(placeCount, tabCount, {p0, p1, t0, t1});
        // Looking across the window may have numbered pages the range does not show.
        placeCount.resize(numbers_.pages(), 0);
        tabCount.resize(numbers_.pages(), 0);
        tabOfPage.resize(numbers_.pages(), 0);
        for (auto k = std::uint32_t(page.size()); k < numbers_.pages(); ++k) page.push_back(k);
        // Places by the page they show now.
        std::vector<std::uint32_t> shownCount(numbers_.pages(), 0);
        for (auto p = p0; p < p1; ++p) ++shownCount[page[placePage[p]]];
        // A place with its own page outweighs any number with their address alone, and a page
        // open more than once lines up before a page shown once, which may have moved.
        const auto unit = std::int64_t((p1 - p0) + (t1 - t0) + 1);
        std::vector<std::int64_t> pageWorth(numbers_.pages(), unit);
        for (std::size_t k = 0; k < pageWorth.size(); ++k)
            if (shownCount[k] > 1 || tabCount[k] > 1) pageWorth[k] = 2 * unit;
        placeStamp_.assign(numbers_.addresses(), 0);
        tabStamp_.assign(numbers_.addresses(), 0);
        std::uint32_t stamp = 0;
        const std::vector<bool> noneMoved;
        // Lines up places [fromP, toP) with tabs [fromT, toT), less those of pages that moved and
        // of addresses one side alone shows, which were opened or closed: they line up with
        // nothing and shift nothing. False when that is too large a task.
        const auto stretch = [&](std::size_t fromP, std::size_t toP, std::size_t fromT, std::size_t toT,
                                 const std::vector<bool> &placeMoved, const std::vector<bool> &tabMoved, bool always) {
            ++stamp;
            for (auto p = fromP; p < toP; ++p) placeStamp_[placeAddress[p]] = stamp;
            for (auto t = fromT; t < toT; ++t) tabStamp_[tabAddress[t]] = stamp;
            // The stretches of one middle may be many: their lists are kept from one to the next.
            auto &[a, b, aPage, aAddress, bPage, bAddress, bWorth] = sides_;
            a.clear();
            for (auto p = fromP; p < toP; ++p)
                if ((placeMoved.empty() || !placeMoved[p - p0]) && tabStamp_[placeAddress[p]] == stamp) a.push_back(p);
            b.clear();
            for (auto t = fromT; t < toT; ++t)
                if ((tabMoved.empty() || !tabMoved[t - t0]) && placeStamp_[tabAddress[t]] == stamp) b.push_back(t);
            if (a.empty() || b.empty()) return true;
            // What each side shows, laid out flat for the table's inner loop.
            aPage.resize(a.size());
            aAddress.resize(a.size());
            bPage.resize(b.size());
            bAddress.resize(b.size());
            bWorth.resize(b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                aPage[i] = page[placePage[a[i]]];
                aAddress[i] = placeAddress[a[i]];
            }
            for (std::size_t j = 0; j < b.size(); ++j) {
                bPage[j] = tabPage[b[j]];
                bAddress[j] = tabAddress[b[j]];
                bWorth[j] = pageWorth[bPage[j]];
            }
            const auto same = [&](std::size_t i, std::size_t j) { return aPage[i] == bPage[j]; };
            // By value: the table's inner loop calls it for every cell.
            const auto worth = [aPage = aPage.data(), bPage = bPage.data(), aAddress = aAddress.data(),
                                bAddress = bAddress.data(), bWorth = bWorth.data()](std::size_t i, std::size_t j) -> std::int64_t {
                // Arithmetic rather than branches: which way a cell goes is as good as random.
                const std::int64_t samePage = aPage[i] == bPage[j];
                return samePage * bWorth[j] + (1 - samePage) * std::int64_t(aAddress[i] == bAddress[j]);
            };
            const auto most = [&](std::size_t k, bool place) -> std::int64_t {
                if (place) {
                    const auto shown = page[placePage[a[k]]];
                    return tabCount[shown] > 0 ? pageWorth[shown] : 0;
                }
                const auto shown = tabPage[b[k]];
                return shownCount[shown] > 0 ? pageWorth[shown] : 0;
            };
            const auto pairs = alignSequences(a.size(), b.size(), worth, same, most, unit,
                                              std::int64_t(std::min(a.size(), b.size())), always);
            if (!pairs) return false;
            for (const auto &[i, j] : *pairs) result.inOrder.push_back({a[i], b[j], same(i, j)});
            return true;
        };
        const auto once = [&](std::size_t p) { return placeCount[placePage[p]] == 1 && tabCount[placePage[p]] == 1; };
        const auto movedOnce = [&] {
            // Pages shown once on either side that did not line up in order moved.
            std::vector<bool> lined(p1 - p0, false);
            std::vector<bool> tabLined(t1 - t0, false);
            for (const auto &l : result.inOrder)
                if (l.place >= p0 && l.place < p1) {
                    lined[l.place - p0] = true;
                    tabLined[l.tab - t0] = true;
                }
            for (auto p = p0; p < p1; ++p) {
                const auto k = placePage[p];
                if (!lined[p - p0] && placeCount[k] == 1 && tabCount[k] == 1 && !tabLined[tabOfPage[k] - t0])
                    result.moved.push_back({p, tabOfPage[k]});
            }
        };
        // A large middle of mostly pages shown once on both sides is divided at them first: a
        // reversal, shuffle or sort of such pages then costs a lookup a tab.
        std::size_t onceCount = 0;
        for (auto p = p0; p < p1; ++p) onceCount += once(p);
        const auto n = p1 - p0;
        const auto m = t1 - t0;
        const bool large = narrowestBandCells(n, m) > kExactCells;
        if (!(large && 2 * onceCount > n) && stretch(p0, p1, t0, t1, noneMoved, noneMoved, false)) {
            movedOnce();
            return;
        }

        // Too large a change to line up whole: pages shown once on either side anchor the rest;
        // the most of them that keep their order divide the middle into stretches, and the
        // others moved.
        std::vector<Lined> anchors;
        for (auto p = p0; p < p1; ++p)
            if (once(p)) anchors.push_back({p, tabOfPage[placePage[p]]});
        const auto chained = longestInOrder(anchors);
        std::vector<bool> placeMoved(p1 - p0, false);
        std::vector<bool> tabMoved(t1 - t0, false);
        for (std::size_t k = 0; k < anchors.size(); ++k)
            if (!chained[k]) {
                result.moved.push_back(anchors[k]);
                placeMoved[anchors[k].place - p0] = true;
                tabMoved[anchors[k].tab - t0] = true;
            }
        auto fromP = p0;
        auto fromT = t0;
        for (std::size_t k = 0; k < anchors.size(); ++k) {
            if (!chained[k]) continue;
            stretch(fromP, anchors[k].place, fromT, anchors[k].tab, placeMoved, tabMoved, true);
            result.inOrder.push_back({anchors[k].place, anchors[k].tab, true});
            fromP = anchors[k].place + 1;
            fromT = anchors[k].tab + 1;
        }
        stretch(fromP, p1, fromT, t1, placeMoved, tabMoved, true);
    }

    struct Range {
        std::size_t p0, p1, t0, t1;
    };

    // Each page of the range as it should show now: identical tabs retitle together, so a title
    // no tab of the window shows any more has become a title of its address that no place
    // showed, the most alike in number first, one that has finished loading before one still
    // loading.
    std::vector<std::uint32_t> retitles(const std::vector<std::uint32_t> &placeCount, const std::vector<std::uint32_t> &tabCount,
                                        Range range) {
        std::vector<std::uint32_t> page(numbers_.pages());
        for (std::size_t k = 0; k < page.size(); ++k) page[k] = std::uint32_t(k);
        // Titles gone from the range and titles new to it, by address; only an address with both
        // is looked at across the window.
        const auto addresses = numbers_.addresses();
        std::vector<bool> lostTitle(addresses, false);
        bool anyGone = false;
        for (std::uint32_t k = 0; k < page.size(); ++k)
            if (placeCount[k] > 0 && tabCount[k] == 0) anyGone = lostTitle[numbers_.pageAddress[k]] = true;
        if (!anyGone) return page;
        const bool whole = range.p0 == 0 && range.p1 == places_.size() && range.t0 == 0 && range.t1 == tabs_.size();
        // Shown outside the range: counted once for the whole window.
        const auto outside = [&](const std::vector<std::uint32_t> &wholeCount, const std::vector<std::uint32_t> &count,
                                 std::uint32_t k) {
            if (whole) return false;
            numbers_.countWhole();
            return wholeCount[k] > count[k];
        };
        // The new titles of each address, one address after the other.
        std::vector<std::uint32_t> comeStart(addresses + 1, 0);
        std::vector<std::uint32_t> come;
        for (std::uint32_t k = 0; k < page.size(); ++k)
            if (tabCount[k] > 0 && placeCount[k] == 0 && lostTitle[numbers_.pageAddress[k]] &&
                !outside(numbers_.wholePlaceCount, placeCount, k)) {
                ++comeStart[numbers_.pageAddress[k] + 1];
                come.push_back(k);
            }
        if (come.empty()) return page;
        for (std::size_t a = 0; a < addresses; ++a) comeStart[a + 1] += comeStart[a];
        {
            auto next = comeStart;
            std::vector<std::uint32_t> sorted(come.size());
            for (const auto k : come) sorted[next[numbers_.pageAddress[k]]++] = k;
            come = std::move(sorted);
        }
        // Of each address, the titles gone, ascending.
        std::vector<std::uint32_t> goneStart(addresses + 1, 0);
        std::vector<std::uint32_t> gone;
        for (std::uint32_t k = 0; k < page.size(); ++k) {
            if (placeCount[k] == 0 || tabCount[k] > 0) continue;
            const auto a = numbers_.pageAddress[k];
            if (comeStart[a] == comeStart[a + 1] || outside(numbers_.wholeTabCount, tabCount, k)) continue;
            ++goneStart[a + 1];
            gone.push_back(k);
        }
        for (std::size_t a = 0; a < addresses; ++a) goneStart[a + 1] += goneStart[a];
        {
            auto next = goneStart;
            std::vector<std::uint32_t> sorted(gone.size());
            for (const auto k : gone) sorted[next[numbers_.pageAddress[k]]++] = k;
            gone = std::move(sorted);
        }
        // Each gone title takes, of the new ones, the one whose count is nearest, finished
        // loading before still loading, then the earliest; the gone titles choose in order.
        // A group of new titles of one count and state is taken from its start, so each
        // nearness is one pass over the titles still gone.
        for (std::size_t a = 0; a < addresses; ++a) {
            if (goneStart[a] == goneStart[a + 1]) continue;
            std::map<std::pair<std::uint32_t, bool>, std::pair<std::vector<std::uint32_t>, std::size_t>> groups;
            for (auto n = comeStart[a]; n < comeStart[a + 1]; ++n)
                groups[{tabCount[come[n]], bool(numbers_.pageUntitled[come[n]])}].first.push_back(come[n]);
            std::vector<std::uint32_t> apart;
            for (auto g = goneStart[a]; g < goneStart[a + 1]; ++g)
                for (const auto &[key, group] : groups) {
                    const auto count = placeCount[gone[g]];
                    apart.push_back(count > key.first ? count - key.first : key.first - count);
                }
            std::sort(apart.begin(), apart.end());
            apart.erase(std::unique(apart.begin(), apart.end()), apart.end());
            std::vector<std::uint32_t> left(gone.begin() + goneStart[a], gone.begin() + goneStart[a + 1]);
            for (const auto d : apart)
                for (const bool untitled : {false, true}) {
                    std::vector<std::uint32_t> still;
                    for (const auto k : left) {
                        std::optional<std::uint32_t> best;
                        std::pair<std::vector<std::uint32_t>, std::size_t> *from = nullptr;
                        for (const auto count : {std::int64_t(placeCount[k]) - d, std::int64_t(placeCount[k]) + d}) {
                            if (count < 0) continue;
                            const auto group = groups.find({std::uint32_t(count), untitled});
                            if (group == groups.end() || group->second.second == group->second.first.size()) continue;
                            const auto c = group->second.first[group->second.second];
                            if (!best || c < *best) {
                                best = c;
                                from = &group->second;
                            }
                        }
                        if (best) {
                            ++from->second;
                            page[k] = *best;
                        } else {
                            still.push_back(k);
                        }
                    }
                    left = std::move(still);
                }
        }
        return page;
    }

    std::span<const PageKey> places_;
    std::span<const PageKey> tabs_;
    Numbers numbers_;
    std::vector<std::uint32_t> placeStamp_;
    std::vector<std::uint32_t> tabStamp_;
    struct Sides {
        std::vector<std::size_t> places, tabs;
        std::vector<std::uint32_t> placePages, placeAddresses, tabPages, tabAddresses;
        std::vector<std::int64_t> tabWorth;
    };
    Sides sides_;
};

// Where each place should stand: at its tab when it lines up with one; else, between the two
// in-order pairs around it, at the tab of its own address that lines up with it, or at the
// stretch's other new tabs in order, or, those used up, just before the stretch's end.
std::vector<std::int64_t> expectedPlaces(const Aligner::Result &lined, std::size_t placeCount, std::size_t tabCount,
                                         const Numbers &numbers) {
    std::vector<std::int64_t> expected(placeCount);
    std::vector<bool> placed(placeCount, false);
    std::vector<bool> tabTaken(tabCount, false);
    for (const auto *list : {&lined.inOrder, &lined.moved})
        for (const auto &l : *list) {
            expected[l.place] = 2 * std::int64_t(l.tab);
            placed[l.place] = true;
            tabTaken[l.tab] = true;
        }
    std::size_t fromP = 0;
    std::size_t fromT = 0;
    // The addresses the tabs of the stretch show, marked with its number: where the places show
    // none of them, nothing lines up by address, and the table is not needed.
    std::vector<std::uint32_t> shownBy(numbers.addresses(), 0);
    std::uint32_t stamp = 0;
    const auto stretch = [&](std::size_t toP, std::size_t toT) {
        std::vector<std::size_t> places;
        for (auto p = fromP; p < toP; ++p)
            if (!placed[p]) places.push_back(p);
        if (places.empty()) return;
        ++stamp;
        std::vector<std::size_t> tabs;
        for (auto t = fromT; t < toT; ++t)
            if (!tabTaken[t]) {
                tabs.push_back(t);
                shownBy[numbers.tabAddress[t]] = stamp;
            }
        std::vector<std::optional<std::size_t>> byAddress(places.size());
        if (!tabs.empty() &&
            std::any_of(places.begin(), places.end(), [&](std::size_t p) { return shownBy[numbers.placeAddress[p]] == stamp; })) {
            // Each side's addresses laid out flat, by value in the comparison: the table's inner
            // loop calls it for every cell.
            std::vector<std::uint32_t> placeAt(places.size());
            std::vector<std::uint32_t> tabAt(tabs.size());
            for (std::size_t i = 0; i < places.size(); ++i) placeAt[i] = numbers.placeAddress[places[i]];
            for (std::size_t j = 0; j < tabs.size(); ++j) tabAt[j] = numbers.tabAddress[tabs[j]];
            const auto same = [a = placeAt.data(), b = tabAt.data()](std::size_t i, std::size_t j) { return a[i] == b[j]; };
            const auto pairs = alignSequences(
                places.size(), tabs.size(), [same](std::size_t i, std::size_t j) -> std::int64_t { return same(i, j); }, same,
                [](std::size_t, bool) -> std::int64_t { return 1; }, 1, 0, true);
            for (const auto &[i, j] : *pairs) byAddress[i] = j;
        }
        std::vector<bool> used(tabs.size(), false);
        for (const auto &j : byAddress)
            if (j) used[*j] = true;
        std::size_t next = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (byAddress[i]) {
                expected[places[i]] = 2 * std::int64_t(tabs[*byAddress[i]]);
                continue;
            }
            while (next < tabs.size() && used[next]) ++next;
            expected[places[i]] = next < tabs.size() ? 2 * std::int64_t(tabs[next++]) : 2 * std::int64_t(toT) - 1;
        }
    };
    for (const auto &l : lined.inOrder) {
        stretch(l.place, l.tab);
        fromP = l.place + 1;
        fromT = l.tab + 1;
    }
    stretch(placeCount, tabCount);
    return expected;
}

}  // namespace

WindowLineUp lineUpWindow(const WindowPageKeys &places, const WindowPageKeys &tabs) {
    const auto n = places.keys.size();
    const auto m = tabs.keys.size();
    Aligner aligner(places, tabs);
    const auto lined = aligner.align(0, n, 0, m);
    WindowLineUp result;
    result.tabOf.assign(n, std::nullopt);
    for (const auto *list : {&lined.inOrder, &lined.moved})
        for (const auto &l : *list)
            if (l.samePage) result.tabOf[l.place] = l.tab;
    result.expected = expectedPlaces(lined, n, m, aligner.numbers());
    return result;
}

}  // namespace ondrake
