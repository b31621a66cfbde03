#include "TabIdentityRegistry.h"

#include "Browser/BrowserURL.h"
#include "Platform/Log.h"
#include "Platform/PlainWebAddress.h"
#include "SessionIdentities/OrderKeepingMatching.h"
#include "SessionIdentities/SamePageMatching.h"
#include "SessionIdentities/WindowLineUp.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ondrake {

namespace {

// What taking an entry whose tab this system closed costs on top: any other entry comes first.
constexpr std::int64_t kClosedCost = std::int64_t(1) << 61;

}  // namespace

bool TabIdentityRegistry::canFollowAcrossWindows(const std::optional<QUrl> &url) {
    if (!url) return false;
    const auto scheme = lowerScheme(*url);
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file");
}

const std::optional<QUrl> &TabIdentityRegistry::parsedURL(UrlInfo &info, const QString &text) {
    if (!info.parsed) {
        info.parsed = parseURL(text);
        const auto plain = plainWebAddress(text);
        info.canonical = plain && plain->canonical;
    }
    return *info.parsed;
}

std::optional<std::vector<TabIdentityRegistry::Entry>> TabIdentityRegistry::previousEntries(std::int64_t windowID) const {
    if (previous_.empty()) return std::nullopt;
    const auto it = previous_.find(windowID);
    if (it == previous_.end()) return std::nullopt;
    return it->second;
}

bool TabIdentityRegistry::repeatsLast(const std::vector<const SafariSnapshot::RawWindow *> &selected) const {
    if (!repeat_ || !closed_.empty() || repeat_->size() != selected.size() || previous_.size() != selected.size()) return false;
    for (std::size_t s = 0; s < selected.size(); ++s) {
        const auto &w = *selected[s];
        const auto &was = (*repeat_)[s];
        const auto entries = previous_.find(w.id);
        if (was.safariID != w.id || was.index != w.index || entries == previous_.end() || entries->second.size() != w.tabs.size())
            return false;
        for (std::size_t i = 0; i < w.tabs.size(); ++i) {
            const auto &e = entries->second[i];
            const auto &t = w.tabs[i];
            if (e.index != t.index || was.tabs[i].isActive != (t.index == w.currentTabIndex) || e.url != t.url || e.title != t.title)
                return false;
        }
    }
    return true;
}

void TabIdentityRegistry::noteMoved(const SafariTabMove &move) {
    const auto found = previous_.find(move.windowID);
    if (found == previous_.end() || move.fromIndex == move.toIndex) return;
    repeat_.reset();
    auto &entries = found->second;
    const auto size = std::int64_t(entries.size());
    // The browser's own checks passed: the block it moved is the one at these places.
    if (size != move.expectedTabCount || move.count < 1 || move.fromIndex < 1 || move.toIndex < 1 ||
        move.fromIndex - 1 + move.count > size || move.toIndex - 1 + move.count > size)
        return;
    const auto first = entries.begin() + (move.fromIndex - 1);
    std::vector<Entry> block(std::make_move_iterator(first), std::make_move_iterator(first + move.count));
    entries.erase(first, first + move.count);
    entries.insert(entries.begin() + (move.toIndex - 1), std::make_move_iterator(block.begin()),
                   std::make_move_iterator(block.end()));
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].index = std::int64_t(i) + 1;
}

QString TabIdentityRegistry::displayTitle(const QString &rawTitle, const QString &urlText) {
    if (const auto trimmed = rawTitle.trimmed(); !trimmed.isEmpty()) return trimmed;
    if (const auto url = parseURL(urlText); url && !url->host().isEmpty()) return url->host();
    if (!urlText.isEmpty()) return urlText;
    return QStringLiteral("Untitled");
}

std::vector<SafariWindow> TabIdentityRegistry::assign(const std::vector<SafariSnapshot::RawWindow> &windows) {
    // The first window with a given id wins; windows without tabs count for nothing.
    std::vector<const SafariSnapshot::RawWindow *> selected;
    std::unordered_set<std::int64_t> taken;
    for (const auto &w : windows) {
        if (w.tabs.empty() || !taken.insert(w.id).second) continue;
        selected.push_back(&w);
    }
    if (repeatsLast(selected)) return *repeat_;

    // This poll's tabs by URL, each URL parsed once: most were parsed at the last poll.
    std::size_t currentCount = 0;
    for (const auto *w : selected) currentCount += w->tabs.size();
    UrlTable now;
    now.reserve(currentCount);
    std::vector<std::vector<std::uint32_t>> urlNumbers;
    urlNumbers.reserve(selected.size());
    // Most tabs show the URL the tab at their place showed at the last poll: comparing the two
    // texts tells that poll's number of it, and its hash, for less than hashing it again.
    constexpr auto kUnshown = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> nowToLast;
    nowToLast.reserve(currentCount);
    for (const auto *w : selected) {
        auto &numbers = urlNumbers.emplace_back();
        numbers.reserve(w->tabs.size());
        const auto was = previous_.find(w->id);
        const auto *prev = was == previous_.end() ? nullptr : &was->second;
        for (std::size_t i = 0; i < w->tabs.size(); ++i) {
            const auto &t = w->tabs[i];
            const auto *e = prev && i < prev->size() ? &(*prev)[i] : nullptr;
            const bool same = e && e->urlNumber < lastURLs_.infos.size() && e->url == t.url;
            const auto number = same ? now.add(t.url, lastURLs_.infos[e->urlNumber].hash) : now.add(t.url);
            if (number == nowToLast.size()) nowToLast.push_back(kUnshown);
            if (same) nowToLast[number] = e->urlNumber;
            auto &c = now.infos[number];
            ++c.count;
            c.windowID = w->id;
            numbers.push_back(number);
        }
    }
    // A URL that one tab had before and one tab has now, in another window, is that tab dragged
    // across; the old window's tabs may not claim its id. The last poll's numbers, in this one's.
    std::vector<std::uint32_t> lastToNow(lastURLs_.infos.size(), kUnshown);
    std::unordered_map<std::uint32_t, QString> moved;  // by this poll's number of the URL
    TextSet claimed;
    for (std::uint32_t number = 0; number < now.infos.size(); ++number) {
        auto &info = now.infos[number];
        const auto last = nowToLast[number] != kUnshown ? std::optional(nowToLast[number]) : lastURLs_.find(info.text, info.hash);
        if (!last) continue;
        lastToNow[*last] = number;
        auto &was = lastURLs_.infos[*last];
        info.parsed = std::move(was.parsed);  // the last poll's table goes at the end of this one
        info.canonical = was.canonical;
        if (info.count != 1 || was.count != 1 || info.windowID == was.windowID) continue;
        if (!canFollowAcrossWindows(parsedURL(info, info.text))) continue;
        moved.emplace(number, was.id);
        claimed.insert(was.id);
    }
    // A URL no tab shows now: a number of its own.
    QHash<HashedText, std::uint32_t> unshown;
    const auto addressOf = [&](const Entry &e) {
        if (const auto number = e.urlNumber < lastToNow.size() ? lastToNow[e.urlNumber] : kUnshown; number != kUnshown) return number;
        const HashedText url(e.url);
        auto found = unshown.constFind(url);
        if (found == unshown.cend()) found = unshown.insert(url, std::uint32_t(now.infos.size()) + std::uint32_t(unshown.size()));
        return *found;
    };

    static const std::vector<Entry> none;
    std::vector<WindowWork> work;
    work.reserve(selected.size());
    // How many more tabs of each address a window shows than it did, each address it changed once.
    std::vector<int> delta(now.infos.size(), 0);
    const auto eachChange = [&](const std::vector<Entry> &before, std::span<const std::uint32_t> after, const auto &each) {
        const auto numberOf = [&](const Entry &e) { return e.urlNumber < lastToNow.size() ? lastToNow[e.urlNumber] : kUnshown; };
        for (const auto &e : before)
            if (const auto a = numberOf(e); a != kUnshown) --delta[a];
        for (const auto a : after) ++delta[a];
        const auto report = [&](std::uint32_t a) {
            if (delta[a] != 0) each(a, delta[a]);
            delta[a] = 0;
        };
        for (const auto &e : before)
            if (const auto a = numberOf(e); a != kUnshown) report(a);
        for (const auto a : after) report(a);
    };
    // The addresses one window lost a tab of while another gained one: only there may a tab have
    // crossed between windows. Worked out when a window first needs it, and only for several.
    std::vector<std::uint8_t> crossing;  // 1 lost somewhere, 2 gained somewhere
    const auto findCrossings = [&](WindowWork &k) {
        if (previous_.size() + selected.size() < 2) return;
        if (crossing.empty()) {
            crossing.assign(now.infos.size(), 0);
            const auto mark = [&](std::uint32_t a, int d) { crossing[a] |= d < 0 ? 1 : 2; };
            std::unordered_set<std::int64_t> shown;
            for (std::size_t s = 0; s < selected.size(); ++s) {
                shown.insert(selected[s]->id);
                const auto was = previous_.find(selected[s]->id);
                eachChange(was == previous_.end() ? none : was->second, s < work.size() ? work[s].urlNumbers : urlNumbers[s], mark);
            }
            for (const auto &[windowID, entries] : previous_)
                if (!shown.count(windowID)) eachChange(entries, {}, mark);
        }
        eachChange(k.prev, k.urlNumbers, [&](std::uint32_t a, int d) {
            if (d < 0 && (crossing[a] & 2)) k.mayHaveLeft.push_back(a);
            if (d > 0 && (crossing[a] & 1)) k.mayHaveCome.push_back(a);
        });
        std::sort(k.mayHaveLeft.begin(), k.mayHaveLeft.end());
        std::sort(k.mayHaveCome.begin(), k.mayHaveCome.end());
        k.focus.mayHaveLeft = k.mayHaveLeft;
        k.focus.mayHaveCome = k.mayHaveCome;
    };

    // The usual poll: a window shows what it showed, and every tab keeps its id. Found once for
    // each window, before the budget is made; a window that is not read takes none of it.
    std::size_t tabsLeft = 0;
    std::vector<bool> unchanged;
    unchanged.reserve(selected.size());
    for (const auto *w : selected) {
        const auto was = previous_.find(w->id);
        const bool same = closed_.empty() && moved.empty() && was != previous_.end() && was->second.size() == w->tabs.size() &&
                          std::equal(was->second.begin(), was->second.end(), w->tabs.begin(),
                                     [](const Entry &e, const auto &t) { return e.url == t.url && e.title == t.title; });
        unchanged.push_back(same);
        if (!same) tabsLeft += w->tabs.size() + (was == previous_.end() ? 0 : was->second.size());
    }
    // One budget for the whole poll, grown by the tabs of the windows read, not of those that
    // stayed as they were. Each window read takes a share of what is left in proportion to its
    // tabs among those of the windows still to read, so that one large change cannot starve the
    // windows after it; what a window leaves goes to those after it.
    std::size_t stepsLeft = ActionReader::budgetFor(tabsLeft).left();
    // Reads a window within `share`: whether it ran out.
    const auto readWindow = [&](WindowWork &k, std::size_t share) {
        const SearchBudget budget(share);
        k.readings = reader_.read({k.placeKeys, k.tabKeys, k.placeAddresses, k.urlNumbers}, k.focus, budget);
        // A window read at three actions may have been granted more than its share.
        stepsLeft -= std::min(stepsLeft, share > budget.left() ? share - budget.left() : 0);
        return budget.exhausted();
    };
    // A window read: a search that ran out says so. Where no reading fits, a line-up: a tab
    // that lines up with its own page keeps that entry's id, unless this system closed that tab,
    // as a twin of it may stand there now.
    const auto settle = [&](WindowWork &k, bool ranOut) {
        if (ranOut) {
            ++overBudget_;
            static const Logger logger(QStringLiteral("Identity"));
            logger.debug("Reading a change of a window of %{public}ld tabs ran out of its budget; %{public}s",
                         std::int64_t(k.window.tabs.size()),
                         k.readings.empty() ? "lining it up instead" : "taking the cheapest reading it found");
        }
        if (!k.readings.empty()) return;
        k.lined = lineUpWindow({k.placeKeys, k.placeAddresses}, {k.tabKeys, k.urlNumbers});
        for (std::size_t e = 0; e < k.offered.size(); ++e) {
            const auto i = k.lined->tabOf[e];
            if (i && !k.ids[*i] && !closed_.contains(k.offered[e]->id)) k.take(*i, e);
        }
        // Nothing left to pair by address: what the line-up holds is no longer needed.
        if (std::find(k.taken.begin(), k.taken.end(), false) == k.taken.end() ||
            std::find(k.ids.begin(), k.ids.end(), std::nullopt) == k.ids.end())
            k.release(false);
    };
    // The windows whose first try ran out, by their place in `work`, and their tabs.
    std::vector<std::size_t> waiting;
    std::size_t tabsWaiting = 0;
    for (std::size_t s = 0; s < selected.size(); ++s) {
        const auto *w = selected[s];
        const auto prevIt = previous_.find(w->id);
        const auto &prev = prevIt == previous_.end() ? none : prevIt->second;
        const auto &tabs = w->tabs;
        auto &k = work.emplace_back(*w, prev);
        k.urlNumbers = std::move(urlNumbers[s]);
        k.offered.reserve(prev.size());
        for (const auto &e : prev)
            if (claimed.empty() || !claimed.contains(e.id)) k.offered.push_back(&e);
        k.taken.assign(k.offered.size(), false);
        k.ids.resize(tabs.size());
        k.from.assign(tabs.size(), nullptr);
        if (!moved.empty()) {
            for (std::size_t i = 0; i < tabs.size(); ++i)
                if (const auto m = moved.find(k.urlNumbers[i]); m != moved.end()) k.ids[i] = m->second;
        }

        if (unchanged[s]) {
            k.taken.assign(tabs.size(), true);
            for (std::size_t i = 0; i < tabs.size(); ++i) {
                k.ids[i] = k.offered[i]->id;
                k.from[i] = k.offered[i];
            }
            continue;
        }
        // The tab active at the last poll and the one active now.
        auto &focus = k.focus;
        if (const auto last = activeIDs_.find(w->id); last != activeIDs_.end()) {
            // An active tab dragged to another window handed on as a closed one does: to the tab
            // after it, or the one before when it was the last.
            const auto was = std::find_if(prev.begin(), prev.end(), [&](const Entry &e) { return e.id == last->second; });
            std::size_t before = 0;
            for (auto it = prev.begin(); it != was; ++it) before += !claimed.contains(it->id);
            if (was != prev.end() && !k.offered.empty()) focus.activePlace = std::min(before, k.offered.size() - 1);
        }
        if (const auto active = std::find_if(tabs.begin(), tabs.end(), [&](const auto &t) { return t.index == w->currentTabIndex; });
            active != tabs.end())
            focus.activeTab = std::size_t(active - tabs.begin());
        if (!closed_.empty()) {
            k.closedPlaces.reserve(k.offered.size());
            for (const auto *e : k.offered) k.closedPlaces.push_back(closed_.contains(e->id) ? 1 : 0);
        }
        k.placeKeys.reserve(k.offered.size());
        k.placeAddresses.reserve(k.offered.size());
        for (const auto *e : k.offered) {
            k.placeKeys.push_back({e->url, e->title, e->titleHash});
            k.placeAddresses.push_back(addressOf(*e));
        }
        k.tabKeys.reserve(tabs.size());
        for (const auto &t : tabs) k.tabKeys.push_back({t.url, t.title});
        k.changed = true;

        // A poll holds what a person did and what pages did by themselves: where a few actions
        // explain the change, they tell which tab is which.
        focus.closedPlaces = k.closedPlaces;
        findCrossings(k);
        const auto tabsHere = tabs.size() + prev.size();
        auto share = tabsLeft <= tabsHere ? stepsLeft : std::size_t(double(stepsLeft) * double(tabsHere) / double(tabsLeft));
        tabsLeft -= std::min(tabsLeft, tabsHere);
        // The last window to read, with none waiting, takes all that is left; any other first
        // tries within part of its share, and where that runs out, waits for what the windows
        // after it leave: a poll seldom changes several windows hard at once.
        const bool alone = tabsLeft == 0 && waiting.empty();
        if (!alone) share /= kFirstTry;
        if (const bool ranOut = readWindow(k, share); ranOut && !alone) {
            waiting.push_back(work.size() - 1);
            tabsWaiting += tabsHere;
        } else {
            settle(k, ranOut);
        }
    }
    for (const auto w : waiting) {
        auto &k = work[w];
        const auto tabsHere = k.window.tabs.size() + k.prev.size();
        const auto share = tabsWaiting <= tabsHere ? stepsLeft : std::size_t(double(stepsLeft) * double(tabsHere) / double(tabsWaiting));
        tabsWaiting -= std::min(tabsWaiting, tabsHere);
        settle(k, readWindow(k, share));
    }
    readTogether(work, now, claimed);
    followAcrossWindows(work, claimed);

    std::vector<SafariWindow> result;
    std::unordered_map<std::int64_t, std::vector<Entry>> remembered;
    std::unordered_map<std::int64_t, QString> activeNow;
    for (auto &k : work) {
        const auto *w = &k.window;
        const auto &prev = k.prev;
        const auto &tabs = w->tabs;
        auto &ids = k.ids;
        auto &taken = k.taken;
        const auto &offered = k.offered;
        if (k.lined) {
            // The rest by address and title, then address alone, in order; each entry costs its
            // distance from where it should stand now, and a closed tab's entry comes after every other.
            std::vector<std::size_t> rows;
            for (std::size_t i = 0; i < tabs.size(); ++i)
                if (!ids[i]) rows.push_back(i);
            std::vector<std::size_t> columns;
            for (std::size_t e = 0; e < offered.size(); ++e)
                if (!taken[e]) columns.push_back(e);
            if (!rows.empty() && !columns.empty()) {
                std::vector<PageKey> rowKeys;
                std::vector<std::uint32_t> rowAddresses;
                rowKeys.reserve(rows.size());
                rowAddresses.reserve(rows.size());
                for (const auto i : rows) {
                    rowKeys.push_back(k.tabKeys[i]);
                    rowAddresses.push_back(k.urlNumbers[i]);
                }
                std::vector<PageKey> columnKeys;
                std::vector<std::uint32_t> columnAddresses;
                columnKeys.reserve(columns.size());
                columnAddresses.reserve(columns.size());
                for (const auto e : columns) {
                    columnKeys.push_back(k.placeKeys[e]);
                    columnAddresses.push_back(k.placeAddresses[e]);
                }
                const auto matching = matchSamePages(rowKeys, columnKeys, rowAddresses, columnAddresses, [&](std::size_t r, std::size_t c) {
                    const auto e = columns[c];
                    const auto distance = positionDistance(k.lined->expected[e], 2 * std::int64_t(rows[r]));
                    return closed_.contains(offered[e]->id) ? addCosts(distance, kClosedCost) : distance;
                });
                for (std::size_t r = 0; r < rows.size(); ++r)
                    if (matching[r]) k.take(rows[r], columns[*matching[r]]);
            }
            k.release(false);
        }

        // A window that kept its number of tabs: a tab that navigated keeps the id of its place.
        if (!k.read && tabs.size() == prev.size() && std::find(ids.begin(), ids.end(), std::nullopt) != ids.end()) {
            std::unordered_map<std::int64_t, std::vector<std::size_t>> byIndex;
            for (std::size_t e = 0; e < offered.size(); ++e)
                if (!taken[e]) byIndex[offered[e]->index].push_back(e);
            for (std::size_t i = 0; i < tabs.size(); ++i) {
                if (ids[i]) continue;
                const auto found = byIndex.find(tabs[i].index);
                if (found == byIndex.end()) continue;
                for (const auto e : found->second)
                    if (!taken[e]) {
                        k.take(i, e);
                        break;
                    }
            }
        }
        std::vector<bool> fresh(ids.size(), false);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!ids[i]) {
                ids[i] = QStringLiteral("tab-") + QString::number(nextSerial_++);
                fresh[i] = true;
            }

        SafariWindow window;
        window.safariID = w->id;
        window.index = w->index;
        window.isFrontmost = w->index == 1;
        auto &entries = remembered[w->id];
        entries.reserve(tabs.size());
        window.tabs.reserve(tabs.size());
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const auto &raw = tabs[i];
            // An unchanged title goes on as the text the last poll had, so whoever compares the
            // two polls later finds one shared value instead of reading both.
            const auto *from = k.from[i];
            const bool sameTitle = from && from->title == raw.title;
            const QString &rawTitle = sameTitle ? from->title : raw.title;
            SafariTab tab;
            tab.id = *ids[i];
            entries.push_back({std::move(*ids[i]), raw.url, rawTitle, raw.index, k.urlNumbers[i], sameTitle ? from->titleHash : textHash(rawTitle)});
            tab.windowID = w->id;
            tab.index = raw.index;
            tab.title = displayTitle(rawTitle, raw.url);
            auto &info = now.infos[k.urlNumbers[i]];
            if (info.count == 1) info.id = tab.id;
            tab.url = parsedURL(info, raw.url);
            // Only a tab new to this poll brings its address's text: what comes after has yet to
            // write out that address, and knows the others' already.
            if (fresh[i] && info.canonical) {
                if (window.urlTexts.empty()) window.urlTexts.resize(tabs.size());
                window.urlTexts[i] = raw.url;
            }
            tab.isActive = raw.index == w->currentTabIndex;
            if (tab.isActive) activeNow[w->id] = tab.id;
            window.tabs.push_back(std::move(tab));
        }
        result.push_back(std::move(window));
        k.release(true);
    }

    if (!closed_.empty()) {
        TextMap<int> stillShown;
        for (const auto &window : result)
            for (const auto &tab : window.tabs)
                if (const int left = valueOr(closed_, tab.id) - 1; left > 0) stillShown.emplace(tab.id, left);
        closed_ = std::move(stillShown);
    }
    previous_ = std::move(remembered);
    activeIDs_ = std::move(activeNow);
    lastURLs_ = std::move(now);
    if (std::find(unchanged.begin(), unchanged.end(), false) == unchanged.end() && !result.empty()) repeat_ = result;
    else repeat_.reset();
    return result;
}

}  // namespace ondrake
