#include "SessionIdentities/ActionReading.h"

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
