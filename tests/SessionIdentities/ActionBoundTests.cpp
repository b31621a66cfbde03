#include "SessionIdentities/ActionReading.h"
#include "SessionIdentities/OwedActions.h"

#include "TestSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace ondrake;

namespace {

// A tab of a made-up poll: its address, its title, and the place it stood at before, if any.
struct Made {
    std::uint32_t address = 0;
    int title = 0;
    int place = -1;
};

std::size_t bound(const std::vector<Made> &before, const std::vector<Made> &after, std::size_t most) {
    std::vector<QString> texts;
    for (int t = 0; t < 8; ++t) texts.push_back(QStringLiteral("title %1").arg(t));
    std::vector<PageKey> places, tabs;
    std::vector<std::uint32_t> placeAddresses, tabAddresses;
    for (const auto &b : before) places.push_back({u"https://a.example/", texts[std::size_t(b.title)]}), placeAddresses.push_back(b.address);
    for (const auto &a : after) tabs.push_back({u"https://a.example/", texts[std::size_t(a.title)]}), tabAddresses.push_back(a.address);
    const SearchBudget budget(std::size_t(1) << 30);
    return ActionReader().fewestByRuns({places, tabs, placeAddresses, tabAddresses}, most, budget);
}

// Random polls of few addresses, some of one title and some of several, changed by up to a dozen
// actions of every kind and any number of retitles, which are free. No reading of the change may
// take fewer actions than the bound: those made, each tab sent elsewhere, and each tab opened
// onto the page of one closed.
TEST(ActionBound, NeverAboveTheActionsThatMadeTheChange) {
    const test::Seed seed(20261212);
    std::mt19937 random(seed.value());
    const auto below = [&](std::size_t n) { return std::size_t(random() % std::max<std::size_t>(n, 1)); };
    std::size_t told = 0;
    for (int round = 0; round < 20000; ++round) {
        const auto addresses = 1 + below(5);
        const auto several = random() % 2 == 0;  // addresses above 1 show several titles
        const auto titleOf = [&](std::uint32_t a) { return several && a > 1 ? int(below(3)) : int(a % 8); };
        std::vector<Made> before(below(round % 2 ? 40 : 400));
        for (std::size_t p = 0; p < before.size(); ++p) {
            const auto a = std::uint32_t(below(addresses));
            before[p] = {a, titleOf(a), int(p)};
        }
        auto now = before;
        std::size_t made = 0;
        std::map<std::pair<std::uint32_t, int>, int> closed;
        for (auto actions = below(13); actions > 0; --actions) {
            const auto at = below(now.size() + 1);
            switch (below(4)) {
            case 0: {  // opened, perhaps at an address new to both polls
                std::vector<Made> block(1 + below(6));
                for (auto &m : block) m.address = std::uint32_t(below(addresses + 2)), m.title = titleOf(m.address);
                now.insert(now.begin() + std::ptrdiff_t(at), block.begin(), block.end());
                break;
            }
            case 1: {
                const auto end = std::min(now.size(), at + 1 + below(8));
                if (at >= end) continue;
                for (auto i = at; i < end; ++i)
                    if (now[i].place >= 0) ++closed[{before[std::size_t(now[i].place)].address, before[std::size_t(now[i].place)].title}];
                now.erase(now.begin() + std::ptrdiff_t(at), now.begin() + std::ptrdiff_t(end));
                break;
            }
            case 2: {  // two blocks side by side swap
                const auto mid = std::min(now.size(), at + 1 + below(20));
                const auto end = std::min(now.size(), mid + 1 + below(20));
                if (mid >= end) continue;
                std::rotate(now.begin() + std::ptrdiff_t(at), now.begin() + std::ptrdiff_t(mid), now.begin() + std::ptrdiff_t(end));
                break;
            }
            default: {  // sent elsewhere
                if (at >= now.size() || now[at].place < 0) continue;
                const auto to = std::uint32_t(below(addresses + 2));
                if (to == now[at].address) continue;
                now[at].address = to;
                now[at].title = titleOf(to);
                now[at].place = -2;  // kept, but no longer its place's page
            }
            }
            ++made;
        }
        // Retitles of kept tabs cost nothing.
        for (auto &m : now)
            if (m.place >= 0 && random() % 8 == 0) m.title = int(below(8));
        // Each tab opened onto a closed page is an action of its own.
        std::size_t reopened = 0;
        for (const auto &m : now)
            if (m.place == -1)
                if (auto &left = closed[{m.address, m.title}]; left > 0) --left, ++reopened;
        const auto actions = made + reopened;
        const auto found = bound(before, now, below(actions + 2));
        ASSERT_LE(found, actions) << "round " << round << ", " << before.size() << " -> " << now.size() << " tabs";
        told += found > 0;
    }
    EXPECT_GT(told, 500u) << "the bound hardly ever tells anything";
    // Two pages in random order, reversed: many actions.
    std::vector<Made> before(400);
    for (std::size_t p = 0; p < before.size(); ++p) before[p] = {std::uint32_t(random() % 2), 0, int(p)};
    auto reversed = before;
    std::reverse(reversed.begin(), reversed.end());
    for (auto &m : before) m.title = int(m.address);
    for (auto &m : reversed) m.title = int(m.address);
    EXPECT_GT(bound(before, reversed, 3), 3u);
}

}  // namespace

namespace {

// A page of a made-up poll: address and title as small numbers.
using Page = std::pair<std::uint32_t, int>;

// Every reading of up to three actions of the strip's own (none sending a tab elsewhere,
// activating one or reopening a closed page) that gives `tabs` with `activeTab` active, each
// handed to `visit` with the strips and activities it passed through.
template<typename Visit>
void eachOwnReading(const std::vector<Page> &places, std::size_t activePlace, const std::vector<Page> &tabs, std::size_t activeTab,
                    const Visit &visit) {
    using namespace strip;
    std::vector<std::pair<Strip, Activity>> path(1);
    path[0].first.push({0, std::uint32_t(places.size()), false, false});
    path[0].second.any = false;
    path[0].second.add(activePlace, activePlace + 1);
    const auto gives = [&](const Strip &s, const Activity &active) {
        if (s.length() != tabs.size() || !active.holds(activeTab)) return false;
        std::vector<bool> kept(places.size(), false);
        std::size_t t = 0;
        for (std::size_t i = 0; i < s.count(); ++i) {
            for (std::uint32_t k = 0; k < s[i].length && !s[i].opened; ++k) {
                if (places[s[i].from + k].first != tabs[t + k].first) return false;
                kept[s[i].from + k] = true;
            }
            t += s[i].length;
        }
        t = 0;
        for (std::size_t i = 0; i < s.count(); ++i) {
            for (std::uint32_t k = 0; k < s[i].length && s[i].opened; ++k)
                for (std::size_t p = 0; p < places.size(); ++p)
                    if (!kept[p] && places[p] == tabs[t + k]) return false;
            t += s[i].length;
        }
        return true;
    };
    const auto deeper = [&](const auto &self) -> void {
        const auto &[s, active] = path.back();
        if (gives(s, active)) visit(path);
        if (path.size() == 4) return;
        // The last action must leave as many tabs as this poll shows.
        const auto length = s.length();
        const auto fits = [&](std::size_t after) { return path.size() < 3 || after == tabs.size(); };
        std::vector<Op> ops;
        for (std::size_t a = 0; a <= length; ++a)
            for (std::size_t b = 1; b <= 3; ++b)
                if (fits(length + b)) ops.push_back({Op::Kind::open, a, b, 0, false}), ops.push_back({Op::Kind::open, a, b, 0, true});
        for (std::size_t a = 0; a < length; ++a)
            for (std::size_t b = 1; a + b <= length; ++b)
                if (fits(length - b)) ops.push_back({Op::Kind::close, a, b, 0, false});
        for (std::size_t a = 0; a < length && fits(length); ++a)
            for (auto b = a + 1; b < length; ++b)
                for (auto c = b + 1; c <= length; ++c) ops.push_back({Op::Kind::move, a, b, c, false});
        for (const auto &op : ops) {
            auto next = path.back();
            std::array<std::uint32_t, 3> closed{};
            std::size_t closedCount = 0;
            if (!apply(next.first, next.second, op, closed, closedCount)) continue;
            path.push_back(next);
            self(self);
            path.pop_back();
        }
    };
    deeper(deeper);
}

// Random windows of a few tabs over few addresses, changed by up to three actions: every reading
// of the change by actions of its own takes at least what the bound says is left, at every step.
TEST(ActionBound, WhatIsOwedNeverExceedsTheActionsLeft) {
    const test::Seed seed(20261214);
    std::mt19937 random(seed.value());
    const auto below = [&](std::size_t n) { return std::size_t(random() % std::max<std::size_t>(n, 1)); };
    std::vector<QString> titles{QStringLiteral("one"), QStringLiteral("two")};
    std::size_t readings = 0;
    std::size_t tight = 0;
    std::size_t activity = 0;
    ShownOnce once;  // kept from one window to the next, as the reader keeps them
    OwedActions owed;
    for (int round = 0; round < 100; ++round) {
        std::vector<Page> places(3 + below(4));
        for (auto &p : places) p = {std::uint32_t(below(5)), int(below(2))};
        // A change by random actions of the strip; opened tabs show any page, most often a new one.
        std::vector<Page> tabs = places;
        auto active = below(places.size());
        for (auto actions = 1 + below(3); actions > 0; --actions) {
            const auto at = below(tabs.size() + 1);
            switch (below(3)) {
            case 0:
                tabs.insert(tabs.begin() + std::ptrdiff_t(at), below(3) ? Page{std::uint32_t(10 + below(4)), 0} : Page{std::uint32_t(below(5)), int(below(2))});
                active = below(2) ? at : active + (active >= at);
                break;
            case 1:
                if (at < tabs.size() && tabs.size() > 1) tabs.erase(tabs.begin() + std::ptrdiff_t(at)), active = std::min(active, tabs.size() - 1);
                break;
            default:
                if (at < tabs.size()) std::rotate(tabs.begin() + std::ptrdiff_t(at), tabs.begin() + std::ptrdiff_t(at) + 1, tabs.end()), active = below(tabs.size());
            }
        }
        std::vector<PageKey> placeKeys, tabKeys;
        std::vector<std::uint32_t> placeAddresses, tabAddresses;
        for (const auto &[a, t] : places) placeKeys.push_back({u"https://a.example/", titles[std::size_t(t)]}), placeAddresses.push_back(a);
        for (const auto &[a, t] : tabs) tabKeys.push_back({u"https://a.example/", titles[std::size_t(t)]}), tabAddresses.push_back(a);
        const auto activePlace = below(places.size());
        const WindowPages pages{placeKeys, tabKeys, placeAddresses, tabAddresses};
        once.find(pages);
        owed.prepare(pages, once, {}, active);
        eachOwnReading(places, activePlace, tabs, active, [&](const auto &path) {
            ++readings;
            const auto actions = path.size() - 1;
            for (std::size_t k = 0; k < path.size(); ++k) {
                const auto atLeast = owed.atLeast(path[k].first, path[k].second);
                ASSERT_LE(atLeast, actions - k) << "round " << round << ": after " << k << " of " << actions << " actions";
                // Told besides that a close, or an open, is still to come, where one is.
                bool closes = false;
                bool opens = false;
                for (auto j = k + 1; j < path.size(); ++j) {
                    closes = closes || path[j].first.length() < path[j - 1].first.length();
                    opens = opens || path[j].first.length() > path[j - 1].first.length();
                }
                ASSERT_LE(owed.atLeast(path[k].first, path[k].second, closes, opens), actions - k) << "round " << round << ", told";
                tight += k == 0 && atLeast == actions && actions > 1;
                auto anyActive = path[k].second;
                anyActive.any = true;
                activity += owed.atLeast(path[k].first, anyActive) < atLeast;
            }
        });
    }
    EXPECT_GT(readings, 1000u);
    EXPECT_GT(tight, 5u) << "the bound hardly ever tells all that is left";
    EXPECT_GT(activity, 40u) << "the active tab hardly ever tells anything";
}

}  // namespace
