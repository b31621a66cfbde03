// What crosses between windows in one poll: a tab closed alone in one window and opened alone in
// another read as one drag, and tabs of a page one window lost and another gained.
#include "TabIdentityRegistry.h"

#include "Browser/BrowserURL.h"

#include <map>
#include <unordered_set>

namespace ondrake {

void TabIdentityRegistry::readTogether(std::vector<WindowWork> &work, UrlTable &now, const TextSet &claimed) const {
    // Only tabs of web pages and files can be told apart across windows: the address of one that
    // can, none for another.
    const auto following = [&](const QString &url) -> std::optional<std::uint32_t> {
        const auto found = now.find(url);
        if (!found || !canFollowAcrossWindows(parsedURL(now.infos[*found], url))) return std::nullopt;
        return found;
    };
    // What each window may have done: its readings, and a window gone or new with one tab, which
    // closed or opened it.
    // A tab closed or opened alone: its place or tab, its address, and whether it shows a title,
    // which a tab dragged keeps.
    struct Alone {
        std::size_t at = 0;
        std::uint32_t address = 0;
        bool titled = true;
    };
    struct Option {
        ReadingCost cost{};
        std::vector<Alone> closed{};
        std::vector<Alone> opened{};
    };
    struct Side {
        std::size_t window;  // in `work`, or past it for a window gone
        const Entry *gone = nullptr;
        std::vector<Option> options;
    };
    const auto openedAlone = [] { return ReadingCost{ReadingCost::of({strip::Op::Kind::open, 0, 1, 0, false}), 1, 0, 0, 0}; };
    const auto closedAlone = [] { return ReadingCost{ReadingCost::of({strip::Op::Kind::close, 0, 1, 0, false}), 1, 0, 0, 0}; };
    std::vector<Side> sides;
    for (std::size_t w = 0; w < work.size(); ++w) {
        auto &k = work[w];
        if (!k.readings.empty()) {
            Side side{w, nullptr, {}};
            for (const auto &r : k.readings) {
                Option o{r.cost()};
                for (const auto p : r.closedAlone())
                    if (const auto address = following(k.offered[p]->url); address && !closed_.contains(k.offered[p]->id))
                        o.closed.push_back({p, *address, !k.offered[p]->title.isEmpty()});
                for (const auto t : r.openedAlone())
                    if (const auto address = following(k.window.tabs[t].url))
                        o.opened.push_back({t, *address, !k.window.tabs[t].title.isEmpty()});
                side.options.push_back(std::move(o));
            }
            sides.push_back(std::move(side));
        } else if (k.prev.empty() && k.window.tabs.size() == 1) {
            if (const auto address = following(k.window.tabs[0].url))
                sides.push_back({w, nullptr, {Option{.cost = openedAlone(), .opened = {{0, *address, !k.window.tabs[0].title.isEmpty()}}}}});
        }
    }
    if (sides.empty()) return;
    std::unordered_set<std::int64_t> shown;
    for (const auto &k : work) shown.insert(k.window.id);
    // A window gone with its one tab closed it; a tab dragged to another window that alone shows
    // its page now left its own window that way.
    for (const auto &[windowID, entries] : previous_) {
        const bool gone = !shown.count(windowID);
        if (!gone && claimed.empty()) continue;
        for (const auto &entry : entries) {
            if (gone ? entries.size() != 1 || claimed.contains(entry.id) : !claimed.contains(entry.id)) continue;
            if (closed_.contains(entry.id)) continue;
            if (const auto address = following(entry.url))
                sides.push_back({work.size(), &entry, {Option{.cost = closedAlone(), .closed = {{0, *address, !entry.title.isEmpty()}}}}});
        }
    }

    // The drags a choice of options reads: each tab closed alone paired with one opened alone of
    // its address in another window.
    struct Drag {
        std::size_t from, place, to, tab;
    };
    const auto dragsOf = [&](const std::vector<std::size_t> &choice) {
        std::vector<Drag> drags;
        std::vector<std::vector<bool>> used(sides.size());
        for (std::size_t s = 0; s < sides.size(); ++s) used[s].assign(sides[s].options[choice[s]].opened.size(), false);
        for (std::size_t s = 0; s < sides.size(); ++s)
            for (const auto &c : sides[s].options[choice[s]].closed) {
                bool paired = false;
                for (std::size_t o = 0; o < sides.size() && !paired; ++o) {
                    if (o == s) continue;
                    const auto &opened = sides[o].options[choice[o]].opened;
                    for (std::size_t i = 0; i < opened.size() && !paired; ++i)
                        if (!used[o][i] && opened[i].address == c.address && (opened[i].titled || !c.titled)) {
                            used[o][i] = true;
                            drags.push_back({s, c.at, o, opened[i].at});
                            paired = true;
                        }
                }
            }
        return drags;
    };
    // Each drag is one action fewer, and keeps the tab it took across.
    const auto scoreOf = [&](const std::vector<std::size_t> &choice) {
        ReadingCost score;
        for (std::size_t s = 0; s < sides.size(); ++s) score += sides[s].options[choice[s]].cost;
        const auto drags = dragsOf(choice).size();
        score.actions -= int(drags);
        score.total -= std::uint64_t(drags) * ReadingCost::kDraggedAcross;
        return score;
    };
    std::vector<std::size_t> choice(sides.size(), 0);
    std::size_t combinations = 1;
    for (const auto &side : sides) combinations = std::min<std::size_t>(combinations * side.options.size(), 1025);
    if (combinations > 1 && combinations <= 1024) {
        auto best = choice;
        auto bestScore = scoreOf(choice);
        for (auto next = choice;;) {
            std::size_t s = 0;
            while (s < sides.size() && ++next[s] == sides[s].options.size()) next[s++] = 0;
            if (s == sides.size()) break;
            if (const auto score = scoreOf(next); score < bestScore) {
                bestScore = score;
                best = next;
            }
        }
        choice = best;
    }

    for (std::size_t s = 0; s < sides.size(); ++s) {
        auto &k = work[sides[s].window < work.size() ? sides[s].window : 0];
        if (sides[s].window >= work.size() || k.readings.empty()) continue;
        const auto tabOf = k.readings[choice[s]].tabsOf(k.offered.size());
        for (std::size_t e = 0; e < tabOf.size(); ++e)
            if (const auto i = tabOf[e]; i && !k.ids[*i]) k.take(*i, e);
        k.read = true;
    }
    for (const auto &d : dragsOf(choice)) {
        auto &to = work[sides[d.to].window];
        const Entry *entry = sides[d.from].gone;
        if (!entry) {
            auto &from = work[sides[d.from].window];
            entry = from.offered[d.place];
            from.taken[d.place] = true;
        }
        to.ids[d.tab] = entry->id;
        to.from[d.tab] = entry;
    }
    for (const auto &side : sides)
        if (side.window < work.size() && !work[side.window].readings.empty()) work[side.window].release(false);
}

void TabIdentityRegistry::followAcrossWindows(std::vector<WindowWork> &work, const TextSet &claimed) const {
    // The entries no tab of their window took, by address: of windows that changed, and of those
    // gone since.
    struct Left {
        std::size_t window;  // in `work`, or past its end for a window gone
        std::size_t index;   // of the entry on offer, or in the gone window
        const Entry *entry;
    };
    // One window, and none gone: nothing crossed.
    if (work.size() < 2 && std::all_of(previous_.begin(), previous_.end(), [&](const auto &p) {
            return !work.empty() && p.first == work.front().window.id;
        }))
        return;
    TextViewMap<std::vector<Left>> left;
    for (std::size_t w = 0; w < work.size(); ++w) {
        const auto &k = work[w];
        if (!k.changed) continue;
        for (std::size_t e = 0; e < k.offered.size(); ++e)
            if (!k.taken[e] && !closed_.contains(k.offered[e]->id)) left[k.offered[e]->url].push_back({w, e, k.offered[e]});
    }
    std::unordered_set<std::int64_t> shown;
    for (const auto &k : work) shown.insert(k.window.id);
    std::size_t gone = work.size();
    for (const auto &[windowID, entries] : previous_) {
        if (shown.count(windowID)) continue;
        for (std::size_t e = 0; e < entries.size(); ++e)
            if (!claimed.contains(entries[e].id) && !closed_.contains(entries[e].id))
                left[entries[e].url].push_back({gone, e, &entries[e]});
        ++gone;
    }
    if (left.empty()) return;
    // The tabs that took no entry of their window, by address.
    TextViewMap<std::vector<std::pair<std::size_t, std::size_t>>> arrived;
    for (std::size_t w = 0; w < work.size(); ++w)
        for (std::size_t i = 0; i < work[w].ids.size(); ++i)
            if (!work[w].ids[i] && left.contains(work[w].window.tabs[i].url)) arrived[work[w].window.tabs[i].url].push_back({w, i});
    if (arrived.empty()) return;

    // How many tabs of an address a window showed at the last poll and shows now, each window
    // counted once, so that many addresses crossing at once stay linear.
    std::vector<std::optional<TextViewMap<std::pair<std::size_t, std::size_t>>>> counts(work.size());
    const auto count = [&](std::size_t w, QStringView url, bool before) {
        if (w >= work.size()) return before ? std::size_t(-1) : std::size_t(0);  // gone: lost all it had
        auto &byAddress = counts[w];
        if (!byAddress) {
            byAddress.emplace();
            for (const auto *e : work[w].offered) ++(*byAddress)[e->url].first;
            for (const auto &t : work[w].window.tabs) ++(*byAddress)[t.url].second;
        }
        const auto shown = valueOr(*byAddress, url);
        return before ? shown.first : shown.second;
    };
    for (const auto &[url, arrivals] : arrived) {
        if (!canFollowAcrossWindows(parseURL(url.toString()))) continue;
        // The tabs that leave a window are those its line-up left over, as many as it lost; those
        // that arrive, as many as a window gained.
        std::vector<Left> leaving;
        std::map<std::size_t, std::size_t> lost;
        for (const auto &l : left.find(url)->second) {
            if (!lost.count(l.window)) {
                const auto before = count(l.window, url, true);
                const auto after = count(l.window, url, false);
                lost[l.window] = before > after ? before - after : 0;
            }
            if (lost[l.window] > 0) {
                --lost[l.window];
                leaving.push_back(l);
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> arriving;
        std::map<std::size_t, std::size_t> gained;
        for (const auto &[w, i] : arrivals) {
            if (!gained.count(w)) {
                const auto before = count(w, url, true);
                const auto after = count(w, url, false);
                gained[w] = after > before ? after - before : 0;
            }
            if (gained[w] > 0) {
                --gained[w];
                arriving.emplace_back(w, i);
            }
        }
        std::vector<bool> used(arriving.size(), false);
        for (const auto &l : leaving) {
            for (std::size_t a = 0; a < arriving.size(); ++a) {
                const auto [w, i] = arriving[a];
                if (used[a] || w == l.window) continue;
                used[a] = true;
                work[w].ids[i] = l.entry->id;
                work[w].from[i] = l.entry;
                if (l.window < work.size()) work[l.window].taken[l.index] = true;
                break;
            }
        }
    }
}

}  // namespace ondrake
