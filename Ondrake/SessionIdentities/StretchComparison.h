#pragma once

#include "SessionIdentities/SamePageMatching.h"
#include "SessionIdentities/TabStrip.h"

#include <bit>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace ondrake {

// One window's last poll (places) and this one (tabs): what each shows, and each address as a
// number, equal for equal addresses across every window of the poll.
struct WindowPages {
    std::span<const PageKey> places;
    std::span<const PageKey> tabs;
    std::span<const std::uint32_t> placeAddresses;
    std::span<const std::uint32_t> tabAddresses;
    // One past the largest address number either poll shows: the size of a table by address.
    std::size_t addresses() const {
        std::uint32_t most = 0;
        for (const auto a : placeAddresses) most = std::max(most, a);
        for (const auto a : tabAddresses) most = std::max(most, a);
        return std::size_t(most) + 1;
    }
};

// What a search may still spend: every comparison of a place with a tab, or of two stretches by
// their hashes, every place or tab looked up by its address, and every action the search offers
// or judges costs one step, and a tab it hashes or counts one more.
class SearchBudget {
public:
    explicit SearchBudget(std::size_t steps) : left_(steps) {}
    void spend(std::size_t steps = 1) const {
        if (steps >= left_) {
            left_ = 0;
            exhausted_ = true;
        } else {
            left_ -= steps;
        }
    }
    // More to spend, and no longer spent out.
    void grant(std::size_t steps) const {
        left_ += steps;
        exhausted_ = left_ == 0;
    }
    // Sorting n things: a comparison each, log n times.
    void spendSorting(std::size_t n) const { spend(n * std::size_t(std::bit_width(n))); }
    bool exhausted() const { return exhausted_; }
    std::size_t left() const { return left_; }

private:
    mutable std::size_t left_;
    mutable bool exhausted_ = false;
};

// Compares stretches of a window's last poll and this one by address, or by address and title,
// through polynomial hashes modulo a Mersenne prime, so that a long stretch costs a few steps;
// a reading that is taken is checked tab by tab as well. The tables are the caller's, kept from
// one window to the next; the pages must outlive the comparison.
class StretchComparison {
public:
    struct Tables {
        std::vector<std::uint64_t> powers;
        std::vector<std::uint64_t> placeHashes;
        std::vector<std::uint64_t> tabHashes;
        std::vector<std::uint64_t> placePageHashes;
        std::vector<std::uint64_t> tabPageHashes;
        // Places and tabs by address, ascending: where each address starts in `places` and `tabs`.
        std::vector<std::uint32_t> placeStarts;
        std::vector<std::uint32_t> places;
        std::vector<std::uint32_t> tabStarts;
        std::vector<std::uint32_t> tabs;
    };
    using Strip = strip::Strip;

    StretchComparison(Tables &tables, const WindowPages &pages, const SearchBudget &budget);
    const SearchBudget &budget() const { return budget_; }

    // Titles are hashed only when first asked for.
    void hashPages() const;
    bool sameStretch(std::size_t p, std::size_t t, std::size_t length, bool byPage) const;
    // How many places from `p` show the addresses (or pages) of the tabs from `t`, up to `limit`.
    std::size_t common(std::size_t p, std::size_t t, std::size_t limit, bool byPage = false) const;
    // The same backwards, ending before `p` and `t`.
    std::size_t commonBefore(std::size_t p, std::size_t t, std::size_t limit, bool byPage = false) const;
    // How many of `length` places from `p` show other addresses than the tabs from `t`, up to
    // one more than `cap`.
    std::size_t mismatches(std::size_t p, std::size_t t, std::size_t length, std::size_t cap) const;
    // How far this poll's tabs from `t` show the addresses of those from `u`, up to `limit`, but
    // for up to `cap` that differ; or back, ending before them.
    std::size_t tabsAgreeing(std::size_t t, std::size_t u, std::size_t limit, std::size_t cap, bool backward) const;

    // The address at a place of the strip; any for an opened tab, which may show any.
    static constexpr std::uint32_t kAnyAddress = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t addressAt(const Strip &s, std::size_t at) const;
    // The place at a place of the strip; none for an opened tab.
    static std::optional<std::size_t> placeAt(const Strip &s, std::size_t at);
    // How many of the strip's tabs from `at` show the addresses of this poll's tabs from `t`.
    std::size_t stripCommon(const Strip &s, std::size_t at, std::size_t t, bool byPage = false,
                            std::size_t most = std::numeric_limits<std::size_t>::max()) const;
    // The same backwards, ending before `at` and `t`.
    std::size_t stripCommonBefore(const Strip &s, std::size_t at, std::size_t t, bool byPage = false) const;
    // Whether the strip's tabs [at, at + length) show the addresses of this poll's from `t`, but
    // for up to `spare` of them, which it takes from.
    bool fits(const Strip &s, std::size_t at, std::size_t t, std::size_t length, int &spare) const;
    static bool onlyOpened(const Strip &s, std::size_t from, std::size_t to);
    static bool onlyStanding(const Strip &s, std::size_t from, std::size_t to);
    // The strip's pages (address and title, an opened tab as one page of its own) as one number,
    // equal for strips that show the same pages in the same order however they were cut; none
    // for a strip that opens too many tabs at once to hash cheaply.
    std::optional<std::uint64_t> pagesKey(const Strip &s) const;
    // The positions of the strip in [from, to) that show the address, ascending; every tab
    // opened there, which may show any.
    void stripPositionsOf(const Strip &s, std::uint32_t address, std::size_t from, std::size_t to,
                          std::vector<std::size_t> &out) const;
    // This poll's tabs in [from, to) that show the address, ascending.
    void tabPositionsOf(std::uint32_t address, std::size_t from, std::size_t to, std::vector<std::size_t> &out) const;
    // The same, ascending, as this poll's index holds them.
    std::span<const std::uint32_t> tabsShowing(std::uint32_t address, std::size_t from, std::size_t to) const;
    // The first (or the last) of them.
    std::optional<std::size_t> tabOf(std::uint32_t address, std::size_t from, std::size_t to, bool last) const;
    // How many times the strip's tabs [at, at + length) show in a row in this poll's tabs from
    // `t` on, or back from `t`, by address, up to `most`.
    std::size_t repeats(const Strip &s, std::size_t at, std::size_t length, std::size_t t, bool backward, std::size_t most) const;
    // How many of the strip's tabs from `at` on (or back from it) show the page of the tab at
    // `at`, counting it; none for an opened tab.
    std::size_t stripRun(const Strip &s, std::size_t at, bool backward) const;
    // Whether two of the strip's tabs show the same page, address and title; not opened ones.
    bool samePageAt(const Strip &s, std::size_t a, std::size_t b) const;

private:
    std::uint64_t hashOf(const std::vector<std::uint64_t> &h, std::size_t at, std::size_t length) const;
    bool same(std::size_t p, std::size_t t, bool byPage) const;
    bool sameTitle(std::size_t p, std::size_t t) const;
    // How many places from `p` on (or back from it), up to `limit`, show the page of `p`.
    std::size_t placeRun(std::size_t p, std::size_t limit, bool backward) const;
    bool samePlaces(std::size_t a, std::size_t b) const;
    void indexAddresses() const;

    Tables &tables_;
    const WindowPages &pages_;
    std::size_t n_;
    std::size_t m_;
    const SearchBudget &budget_;
    mutable bool pageHashed_ = false;
    mutable bool indexed_ = false;
};

}  // namespace ondrake
