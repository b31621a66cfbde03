/*
 * Lays persistent record identities over the browser's session tab ids, poll by poll. The pool of
 * waiting records (`pool_`, with `pooled_` holding its ids so each record is pooled at most once)
 * is filled by `loadPool`, `release` and `unbindAll`. `resolve` settles held reopens, answers an
 * unchanged poll with the bindings as they stand, and otherwise pairs the unbound tabs with pool
 * entries in stages: released-to-reopen records first, then addresses shown by exactly one tab and
 * one record, then pages open more than once, weighed by window evidence. Tabs left over get a
 * default-constructed `OndrakeID`, claimed entries leave the pool, and the result becomes
 * `bindings_`. Any removal of a binding clears `lastOrderValid_`, so the next poll is worked out
 * in full.
 */
#include "TabIdentityResolver.h"

#include "WindowKeys.h"
#include "WindowOrigins.h"

#include "Browser/BrowserURL.h"
#include "SessionIdentities/OrderKeepingMatching.h"
#include "SessionIdentities/SamePageMatching.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <span>
#include <tuple>
#include <utility>

namespace ondrake {

namespace {

// Titles of one address that tell windows apart, the most looked at; past them a title tells
// little.
constexpr std::size_t kMostTitlesLookedAt = 32;

}  // namespace

// Copies the record's fields and reduces `closedAt` to a flag. `reopened` is left false; only
// `release` sets it.
TabIdentityResolver::PoolEntry TabIdentityResolver::PoolEntry::from(const TabRecord &record) {
    return {.id = record.id,
            .url = record.url,
            .title = record.title,
            .index = record.index,
            .closed = record.closedAt.has_value(),
            .windowKey = WindowKeys::readable(record.windowKey),
            .parentID = record.parentID,
            .groupID = record.groupID};
}


// The cost is the smallest distance from the entry's stored position to `at`, `before` or `after`,
// added to a base of 2^40 for a closed record. An open record therefore wins over a closed one at
// any distance below that base.
std::int64_t TabIdentityResolver::cost(const PoolEntry &entry, const Expectation &expected) {
    constexpr std::int64_t kClosed = std::int64_t(1) << 40;
    const std::int64_t base = entry.closed ? kClosed : 0;
    // An entry without a stored position costs only its base, so an open one costs 0 and ties with
    // an exact positional match.
    if (!entry.index) return base;
    // Stored positions come from the record file and may be anything a 64-bit integer holds:
    // the cost saturates instead of wrapping.
    auto least = positionDistance(*entry.index, expected.at);
    if (expected.before) least = std::min(least, positionDistance(*entry.index, *expected.before));
    if (expected.after) least = std::min(least, positionDistance(*entry.index, *expected.after));
    return addCosts(least, base);
}

// Skips closed records and ids already pooled, so `pool_` never holds an id twice.
void TabIdentityResolver::poolIfOpen(const TabRecord &record) {
    if (record.closedAt || pooled_.contains(record.id)) return;
    pool_.push_back(PoolEntry::from(record));
    pooled_.insert(record.id);
}

void TabIdentityResolver::loadPool(const std::vector<TabRecord> &records) {
    for (const auto &record : records) poolIfOpen(record);
    logger_.debug("%ld record(s) available for reattachment", pool_.size());
}

// Has three outcomes. A reopened record whose tab is still bound is held rather than pooled. A
// record already pooled only gains the `reopened` mark. Any other record is unbound and pooled,
// whether it is open or closed.
void TabIdentityResolver::release(const TabRecord &record, bool reopened) {
    // The page of a record whose tab is open opens again beside it: the open tab keeps the record
    // unless it is gone by the time the new one shows.
    if (reopened && record.sessionTabID && bindings_.contains(*record.sessionTabID) && !pooled_.contains(record.id)) {
        auto entry = PoolEntry::from(record);
        entry.reopened = true;
        // A later release of the same record replaces its earlier held entry instead of adding a
        // second one.
        std::erase_if(heldReopens_, [&](const auto &held) { return held.second.id == record.id; });
        heldReopens_.emplace_back(*record.sessionTabID, std::move(entry));
        return;
    }
    // The bindings' keys no longer match `lastOrder_`, so a repeated poll must not be answered
    // from it.
    if (record.sessionTabID && bindings_.remove(*record.sessionTabID)) lastOrderValid_ = false;
    if (pooled_.contains(record.id)) {
        if (reopened)
            for (auto &entry : pool_)
                if (entry.id == record.id) entry.reopened = true;
        return;
    }
    // A released record may be closed (its tab went away but it carries user state); it still
    // waits for a tab to show its page again.
    auto entry = PoolEntry::from(record);
    entry.reopened = reopened;
    pool_.push_back(std::move(entry));
    pooled_.insert(record.id);
}

// Takes `heldReopens_` out whole, so each held entry is looked at exactly once. It is dropped when
// its tab is still in any window (that tab keeps the record) or when the record is already pooled.
// Otherwise its binding is removed and it is pooled with `reopened` still set. Each entry is
// checked against every tab of the poll.
void TabIdentityResolver::settleHeldReopens(const std::vector<SafariWindow> &windows) {
    auto held = std::exchange(heldReopens_, {});
    for (auto &[sessionTabID, entry] : held) {
        const bool open = std::any_of(windows.begin(), windows.end(), [&](const SafariWindow &window) {
            return std::any_of(window.tabs.begin(), window.tabs.end(), [&](const SafariTab &tab) { return tab.id == sessionTabID; });
        });
        if (open || pooled_.contains(entry.id)) continue;
        if (bindings_.remove(sessionTabID)) lastOrderValid_ = false;
        pooled_.insert(entry.id);
        pool_.push_back(std::move(entry));
    }
}

// Counts every open record, including those already in the pool, which `poolIfOpen` skips. Closed
// records are neither pooled nor counted.
std::size_t TabIdentityResolver::unbindAll(const std::map<OndrakeID, TabRecord> &records) {
    heldReopens_.clear();
    bindings_.clear();
    lastOrderValid_ = false;
    pool_.reserve(pool_.size() + records.size());
    pooled_.reserve(pooled_.size() + qsizetype(records.size()));
    std::size_t open = 0;
    for (const auto &[_, record] : records)
        if (!record.closedAt) {
            poolIfOpen(record);
            ++open;
        }
    return open;
}

// Compares the poll with `lastOrder_` position by position. For example, with a last order of a,
// b, c, the poll a, c, b fails at the second tab, and the poll a, b fails the final length check
// (2 against 3).
bool TabIdentityResolver::repeatsLastPoll(const std::vector<SafariWindow> &windows) const {
    if (!lastOrderValid_) return false;
    std::size_t position = 0;
    for (const auto &window : windows)
        for (const auto &tab : window.tabs) {
            // Equal ids mostly share their text, which makes the comparison a pointer check.
            if (position >= lastOrder_.size() || lastOrder_[position] != tab.id) return false;
            ++position;
        }
    return position == lastOrder_.size();
}


// Only tabs not yet mapped and pool positions not yet claimed take part. `matchSamePages` pairs
// them by address and title, weighing each pair with `cost`. A claimed position records its
// pending index plus one, so 0 keeps meaning unclaimed.
std::size_t TabIdentityResolver::claim(const std::vector<Pending> &pending, const std::vector<std::size_t> &rows,
                                       const std::vector<Expectation> &expected, const std::vector<std::size_t> &columns,
                                       Claims &claimed, TabIdentityMapping &mapping) const {
    // Holds indexes into `rows`, not into `pending`, so `expected[tabs[r]]` reads the expectation
    // that runs parallel to `rows`.
    std::vector<std::size_t> tabs;  // of rows
    std::vector<PageKey> tabKeys;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (const auto &tab = pending[rows[r]]; !mapping.contains(tab.sessionTabID)) {
            tabs.push_back(r);
            tabKeys.push_back({*tab.url, tab.title});
        }
    std::vector<std::size_t> places;
    std::vector<PageKey> placeKeys;
    for (const auto position : columns)
        if (!claimed[position]) {
            places.push_back(position);
            placeKeys.push_back({*pool_[position].url, pool_[position].title});
        }
    if (tabs.empty() || places.empty()) return 0;
    const auto matching = matchSamePages(
        tabKeys, placeKeys, [&](std::size_t r, std::size_t c) { return cost(pool_[places[c]], expected[tabs[r]]); });
    std::size_t count = 0;
    for (std::size_t r = 0; r < tabs.size(); ++r) {
        if (!matching[r]) continue;
        const auto position = places[*matching[r]];
        claimed[position] = rows[tabs[r]] + 1;
        mapping.insert(pending[rows[tabs[r]]].sessionTabID, pool_[position].id);
        ++count;
    }
    return count;
}


// `rekeyed_` is cleared on every call, so it also comes back empty when the bindings are simply
// repeated.
TabIdentityMapping TabIdentityResolver::resolve(const std::vector<SafariWindow> &windows, const WindowKeyOf &windowKey) {
    rekeyed_.clear();
    // Settling runs before the repeat check because it can remove bindings and invalidate
    // `lastOrder_`.
    if (!heldReopens_.empty()) settleHeldReopens(windows);
    if (repeatsLastPoll(windows)) return bindings_;

    std::vector<Pending> pending;
    qsizetype tabCount = 0;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        for (std::size_t i = 0; i < windows[w].tabs.size(); ++i) {
            const auto &tab = windows[w].tabs[i];
            ++tabCount;
            if (bindings_.contains(tab.id)) continue;
            // Only tabs without a binding are pending. A tab without an address gets no address
            // text, which keeps it out of every pairing stage below.
            pending.push_back(Pending{
                .sessionTabID = tab.id,
                .url = tab.url ? std::optional<QString>(windows[w].absoluteURLText(i)) : std::nullopt,
                .title = tab.title,
                .windowOrdinal = w,
                .index = tab.index,
            });
        }
    }
    // Rebuilt here on every full resolve, so the next poll can be compared against this one.
    lastOrder_.clear();
    lastOrder_.reserve(std::size_t(tabCount));
    for (const auto &window : windows)
        for (const auto &tab : window.tabs) lastOrder_.push_back(tab.id);
    // Session ids are unique within a poll: then the mapping's keys are exactly these ids.
    lastOrderValid_ = true;

    // Bound already, though in another order: the bindings are the mapping as they stand.
    if (pending.empty() && tabCount == bindings_.size()) return bindings_;

    // Built from the tabs of this poll alone, so bindings of tabs that have gone are dropped.
    TabIdentityMapping mapping;
    mapping.reserve(tabCount);
    for (const auto &window : windows)
        for (const auto &tab : window.tabs) {
            if (const auto *bound = bindings_.find(tab.id)) mapping.insert(tab.id, *bound);
        }

    std::size_t claimedCount = 0;
    std::size_t newCount = 0;
    if (!pending.empty()) {
        // Tabs and records without an address are never paired.
        std::vector<std::size_t> rows;
        for (std::size_t k = 0; k < pending.size(); ++k)
            if (pending[k].url && !pending[k].url->isEmpty()) rows.push_back(k);
        std::vector<std::size_t> columns;
        std::vector<std::size_t> reopened;
        // Pool entries without an address are left out, just like tabs without one. The `reopened`
        // list is a subset of the columns.
        for (std::size_t position = 0; position < pool_.size(); ++position)
            if (pool_[position].url && !pool_[position].url->isEmpty()) {
                columns.push_back(position);
                if (pool_[position].reopened) reopened.push_back(position);
            }
        Claims claimed(pool_.size(), 0);
        if (!rows.empty() && !columns.empty()) {
            // A record released to reopen its page is the one its tab takes.
            if (!reopened.empty()) {
                // Reopened records are weighed only against the tab's own browser index, with no
                // `before` or `after` bound.
                std::vector<Expectation> atIndex(rows.size());
                for (std::size_t r = 0; r < rows.size(); ++r) atIndex[r].at = pending[rows[r]].index;
                claimedCount += claim(pending, rows, atIndex, reopened, claimed, mapping);
            }

            // A tab alone with its address among the tabs and the records is certain.
            struct Seen {
                int tabs = 0;
                int records = 0;
                std::uint32_t record = 0;  // a pool position
                int page = -1;             // of the pages open more than once
            };
            // Counts, per address, the unclaimed records and then the still-unmapped tabs.
            // `record` keeps the last position counted, which is the only one exactly when
            // `records` is 1.
            QHash<HashedText, Seen> seen;
            seen.reserve(qsizetype(columns.size()));
            for (const auto position : columns)
                if (!claimed[position]) {
                    auto &s = seen[HashedText(*pool_[position].url)];
                    ++s.records;
                    s.record = std::uint32_t(position);
                }
            // Stays null for a tab that is already mapped or whose address no waiting record has,
            // so such a tab is skipped below.
            std::vector<Seen *> address(pending.size(), nullptr);
            for (const auto k : rows)
                if (!mapping.contains(pending[k].sessionTabID))
                    if (const auto found = seen.find(HashedText(*pending[k].url)); found != seen.end()) {
                        ++found->tabs;
                        address[k] = &*found;
                    }
            std::vector<Certain> certain;  // in the poll's order
            std::vector<std::size_t> left;
            // A tab is certain only when its address has exactly one tab and one record. For
            // example, an address with 1 tab and 2 records sends the tab to `left`, while an
            // address with 1 tab and 1 record is claimed here.
            for (const auto k : rows) {
                if (!address[k]) continue;  // no record shows its address
                if (address[k]->tabs != 1 || address[k]->records != 1) {
                    left.push_back(k);
                    continue;
                }
                const auto position = address[k]->record;
                claimed[position] = k + 1;
                mapping.insert(pending[k].sessionTabID, pool_[position].id);
                ++claimedCount;
                certain.push_back({k, position});
            }
            // The columns left are only the records that are still unclaimed.
            std::erase_if(columns, [&](std::size_t position) { return claimed[position]; });

            // What tells which window's records each window's tabs take.
            WindowEvidence evidence{.windowCount = windows.size()};
            // Only certain pairs whose record knows its window key count as landmarks. Each one
            // ties the poll window's ordinal to that key.
            for (const auto &c : certain)
                if (const auto &key = pool_[c.position].windowKey) evidence.landmarks.emplace_back(pending[c.pending].windowOrdinal, *key);
            // The twin stage is worth running only while both tabs and records remain.
            const bool twins = !left.empty() && !columns.empty();
            if (twins) {
                // The windows of the tabs of each page open more than once, and the keys of its records.
                for (const auto k : left) {
                    auto &s = *address[k];
                    // The first left tab of an address opens its page. All address pages are
                    // created in this loop, before any title page.
                    if (s.page < 0) {
                        s.page = int(evidence.pages.size());
                        // Mostly a page open twice.
                        auto &page = evidence.pages.emplace_back();
                        page.windows.reserve(2);
                        page.keys.reserve(2);
                    }
                    evidence.pages[std::size_t(s.page)].windows.push_back(pending[k].windowOrdinal);
                }
                // Pages by their title too: the tabs of one title may tell windows apart where
                // their address does not. An address has a few titles, looked for one by one.
                std::vector<std::vector<std::pair<QStringView, std::size_t>>> titles(evidence.pages.size());
                const auto titled = [&](std::size_t page, QStringView title) -> std::optional<std::size_t> {
                    for (const auto &[t, at] : titles[page])
                        if (t == title) return at;
                    return std::nullopt;
                };
                for (const auto k : left) {
                    const auto page = std::size_t(address[k]->page);
                    auto at = titled(page, pending[k].title);
                    if (!at) {
                        if (titles[page].size() >= kMostTitlesLookedAt) continue;
                        at = evidence.pages.size();
                        titles[page].emplace_back(pending[k].title, *at);
                        evidence.pages.emplace_back();
                    }
                    evidence.pages[*at].windows.push_back(pending[k].windowOrdinal);
                }
                // Only records of an address that a left tab opened as a page count. Each adds its
                // possibly empty window key to that page, and also to a title page when a tab
                // showed the same title.
                for (const auto position : columns)
                    if (const auto found = seen.constFind(HashedText(*pool_[position].url)); found != seen.cend() && found->page >= 0) {
                        const auto &entry = pool_[position];
                        const auto page = std::size_t(found->page);
                        evidence.pages[page].keys.push_back(entry.windowKey);
                        if (const auto at = titled(page, entry.title)) evidence.pages[*at].keys.push_back(entry.windowKey);
                    }
            }
            // Gives each poll window the key the caller assigns it, looked up by its browser
            // window id.
            if (windowKey) {
                evidence.own.resize(windows.size());
                for (std::size_t w = 0; w < windows.size(); ++w) evidence.own[w] = windowKey(windows[w].safariID);
            }
            const auto shows = keysShown(evidence);
            const Poll poll{windows, pending, certain, shows};
            if (twins) claimedCount += claimTwins(poll, left, columns, claimed, mapping);
            if (windowKey) rekeyWaiting(poll, evidence.own, claimed);
        }

        // Every pending tab still unmapped gets a default-constructed id here, including tabs
        // without an address.
        for (const auto &tab : pending) {
            if (mapping.contains(tab.sessionTabID)) continue;
            mapping.insert(tab.sessionTabID, OndrakeID());
            ++newCount;
        }

        // Drops the claimed entries and keeps the rest in their order. Claimed ids also leave
        // `pooled_`, so they can be pooled again later.
        if (claimedCount > 0) {
            std::vector<PoolEntry> remaining;
            remaining.reserve(pool_.size() - claimedCount);
            for (std::size_t position = 0; position < pool_.size(); ++position) {
                if (claimed[position]) pooled_.remove(pool_[position].id);
                else remaining.push_back(std::move(pool_[position]));
            }
            pool_ = std::move(remaining);
        }
    }

    // The mapping holds exactly this poll's ids, so it matches the `lastOrder_` just built.
    bindings_ = mapping;
    if (newCount > 0 || claimedCount > 0)
        logger_.debug("Resolved %ld tab(s): %ld reattached, %ld new", mapping.size(), claimedCount, newCount);
    return mapping;
}

}  // namespace ondrake
