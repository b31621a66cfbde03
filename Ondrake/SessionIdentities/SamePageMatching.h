#pragma once

#include "SessionIdentities/OrderKeepingMatching.h"

#include "Platform/TextHash.h"

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ondrake {

// What a tab shows, or what a remembered place showed, with its title's hash: every table and
// comparison of a poll that goes by titles takes it from here, so that a title is hashed once.
struct PageKey {
    PageKey() = default;
    PageKey(QStringView u, QStringView t) : url(u), title(t), titleHash(textHash(t)) {}
    PageKey(QStringView u, QStringView t, std::uint64_t hash) : url(u), title(t), titleHash(hash) {}
    QStringView url;
    QStringView title;
    std::uint64_t titleHash = textHash({});
};

// Pairs tabs (rows) with remembered places (columns) that show the same address: first those
// with the same title too, then by the address alone. A lone tab of an address takes its
// cheapest place, the earlier one on a tie; tabs that share an address (and title) keep their
// order, so the caller gives both sides in the order they stand in, and are paired at the least
// total cost. Answers the place of each tab, none for a tab left without one. The keys must
// outlive the call.
std::vector<std::optional<std::size_t>> matchSamePages(std::span<const PageKey> tabs, std::span<const PageKey> places,
                                                       const MatchingCost &cost);
// The same with each address as a number, equal for equal addresses, so that none is hashed again.
std::vector<std::optional<std::size_t>> matchSamePages(std::span<const PageKey> tabs, std::span<const PageKey> places,
                                                       std::span<const std::uint32_t> tabAddresses,
                                                       std::span<const std::uint32_t> placeAddresses, const MatchingCost &cost);

}  // namespace ondrake
