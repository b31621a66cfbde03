/*
 * Reads the browser, turns each poll into published windows and record updates, and handles the
 * browser quitting, starting a new session or failing. refresh checks that the app is running and
 * that permission holds, takes a snapshot, hands it to takePoll, then runs the post-poll move
 * passes in a fixed order. takePoll keeps the session in step, applies events only when the poll
 * may tell something new, and calls publish, which takes over the windows, prunes folds and sets
 * the state. applyBrowserEvents resolves identities, diffs against the last snapshot, steers
 * selection and scroll toward a new tab, queues relinks, and writes events into the record book,
 * saving when anything changed.
 */
#include "TabStore.h"

#include "Browser/BrowserURL.h"

namespace ondrake {

namespace {
// The hosts of the tabs that do not stand, with the same address, where they stood at the last
// publish: those were asked for then, and the loader keeps what it learnt of them.
TextSet newFaviconHosts(const std::vector<SafariWindow> &before, const std::vector<SafariWindow> &now) {
    TextSet hosts;
    for (std::size_t w = 0; w < now.size(); ++w) {
        // A window is matched only with the one at the same position and with the same browser id,
        // so swapping windows [A,B] to [B,A] matches neither, and every host in both is asked for
        // again.
        const auto *old = w < before.size() && before[w].safariID == now[w].safariID ? &before[w] : nullptr;
        const auto &tabs = now[w].tabs;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            // A tab is skipped only when it keeps its id, position and address; a tab moved within
            // its window is asked for again.
            if (old && i < old->tabs.size() && old->tabs[i].id == tabs[i].id && sameURL(old->tabs[i].url, tabs[i].url))
                continue;
            // Addresses with no favicon host add nothing, and the set folds repeated hosts into
            // one.
            if (const auto host = FaviconLoader::faviconHost(tabs[i].url)) hosts.insert(*host);
        }
    }
    return hosts;
}
// The position among the shown tabs of the stored parent, or of the nearest stored ancestor
// above it that is shown. The walk is bounded, so links that loop end it.
std::optional<std::size_t> nearestShownAncestor(const TabRecordBook &book, OndrakeID parentID,
                                                const QHash<OndrakeID, std::size_t> &positions) {
    // At most 64 steps: a loop such as A to B to A ends with nullopt instead of spinning.
    constexpr int kMaxLevels = 64;
    for (int level = 0; level < kMaxLevels; ++level) {
        if (const auto found = positions.constFind(parentID); found != positions.cend()) return *found;
        const auto record = book.records.find(parentID);
        // The chain ends at a missing record or at a record with no parent.
        if (record == book.records.end() || !record->second.parentID) return std::nullopt;
        parentID = *record->second.parentID;
    }
    return std::nullopt;
}
}  // namespace

QCoro::Task<> TabStore::requestRefresh() {
    const auto coalescer = coalescer_;
    co_await coalescer->request();
}

QCoro::Task<> TabStore::refresh() {
    const auto alive = lifetime();
    // With no running browser, records are unbound and the not-running state is shown without
    // asking the adapter.
    if (workspace_.runningApplications(safariBundleIdentifier()).empty()) {
        browserQuit();
        publish({}, SidebarState::safariNotRunning());
        co_return;
    }
    // While permission is already marked as required and still reads as denied, no snapshot is
    // tried.
    if (state_.kind == SidebarState::Kind::permissionRequired &&
        permission_.status(false) == AutomationPermission::Status::denied) {
        publish({}, SidebarState::permissionRequired());
        co_return;
    }

    WindowList windows;
    try {
        windows = co_await adapter_.snapshot();
    } catch (const SafariControllerError &error) {
        if (!alive.expired()) reportAdapterError(error);
        co_return;
    } catch (const std::exception &error) {
        if (!alive.expired()) reportError(error);
        co_return;
    }
    if (alive.expired()) co_return;
    takePoll(std::move(windows));
    // Relinks queued by this poll go first, then reopened tabs are placed, then linked tabs are
    // nested. Each step can await, so the lifetime is checked between them.
    co_await restoreReattachedNesting();
    if (alive.expired()) co_return;
    co_await placePendingRestores();
    if (alive.expired()) co_return;
    co_await nestLinkedTabs();
}

void TabStore::takePoll(WindowList windows) {
    // A new browser session unbinds first, which also clears shownAsRead_, so the poll below is
    // always applied in full.
    followBrowserSession();
    // Most polls show what is shown already: read again, they would tell of nothing.
    const bool unchanged = shownAsRead_ && windows == windows_;
    if (unchanged && resolver_.wouldRepeat(windows)) {
        // A skipped poll still counts down a pending new-tab scroll, as a poll with no new tab
        // does in applyBrowserEvents.
        if (pendingNewTabScrollPolls_ > 0) --pendingNewTabScrollPolls_;
    } else {
        applyBrowserEvents(windows);
    }
    // unchanged lets publish skip comparing the windows again.
    publish(std::move(windows), SidebarState::ready(), unchanged);
    shownAsRead_ = true;
}

void TabStore::reportError(const std::exception &error) {
    reportAdapterError(SafariControllerError::automationFailure(QString::fromUtf8(error.what())));
}

void TabStore::followBrowserSession() {
    const auto session = adapter_.sessionSerial();
    // The first poll only records the serial; a different serial later is handled as a quit before
    // the new session.
    if (browserSession_ && *browserSession_ != session) {
        logger_.debug("The browser started a new session; unbinding the last one's tabs first");
        browserQuit();
    }
    browserSession_ = session;
}

void TabStore::reportAdapterError(const SafariControllerError &error) {
    using Kind = SafariControllerError::Kind;
    // Only automation failures set the error text; publish clears that text, so the states
    // published below show no error.
    switch (error.kind()) {
    case Kind::automationFailure:
        logger_.error("Browser automation failed: %{public}s", error.message());
        assign(state_, SidebarState::failed(error.message()), &TabStore::stateChanged);
        assign(error_, OptionalText(error.message()), &TabStore::errorChanged);
        break;
    case Kind::unsupported:
        logger_.error("Unsupported operation attempted: %{public}s", error.missingCapability().description());
        break;
    case Kind::safariNotRunning:
        browserQuit();
        publish({}, SidebarState::safariNotRunning());
        break;
    case Kind::permissionDenied:
        publish({}, SidebarState::permissionRequired());
        break;
    case Kind::windowNotFound:
    case Kind::tabNotFound:
        logger_.debug("Stale target: %s", error.description());
        break;
    }
}

void TabStore::browserQuit() {
    // Clearing these makes the next poll apply in full, and keeps the first snapshot after a
    // restart from steering the sidebar.
    shownAsRead_ = false;
    hasReceivedBrowserSnapshot_ = false;
    windowKeys_.forgetWindows();
    assign(newTabScrollTargetID_, OptionalText(), &TabStore::newTabScrollTargetIDChanged);
    const bool anyBound = std::any_of(book_.records.begin(), book_.records.end(),
                                      [](const auto &entry) { return entry.second.isOpen() && entry.second.isBound(); });
    // When nothing was resolved and no open record is bound, only the snapshot is reset.
    if (lastSnapshot_.tabs.empty() && !anyBound) {
        lastSnapshot_ = ResolvedSnapshot{{}, {}, false};
        return;
    }
    // In place: a copy of the whole book to compare with would cost a restart of a large
    // session as much again.
    const bool unbound = book_.unbindAll();
    // The count of unbound records is used only for the log line.
    const auto open = resolver_.unbindAll(book_.records);
    if (unbound) {
        Q_EMIT recordsChanged();
        scheduleSave();
    }

    // The next diff starts from no tabs and from a browser marked as not running.
    lastSnapshot_ = ResolvedSnapshot{{}, {}, false};
    assign(ondrakeIDs_, TabIdentityMapping(), &TabStore::ondrakeIDsChanged);
    pendingRestores_.clear();
    pendingRelinks_.clear();
    setSelection({});
    logger_.debug("Browser quit; unbound %ld record(s)", qint64(open));
}

void TabStore::publish(WindowList windows, const SidebarState &state, bool unchanged) {
    // Cleared here and set again by takePoll only after publish returns.
    shownAsRead_ = false;
    windowOrdering_.update(windows);
    // When takePoll already found the windows equal, the full comparison and the handover are
    // skipped.
    if (!unchanged && windows_ != windows) {
        faviconLoader_->request(newFaviconHosts(windows_, windows));
        // The address texts that new tabs brought were for reading this poll; kept, every later
        // copy of the windows would carry them too.
        for (auto &window : windows) std::vector<QString>().swap(window.urlTexts);
        // Taken over whole: copying would touch every tab's texts once more.
        windows_ = std::move(windows);
        qint64 tabCount = 0;
        for (const auto &window : windows_) tabCount += qint64(window.tabs.size());
        logger_.debug("Published %ld window(s), %ld tab(s)", qint64(windows_.size()), tabCount);
        Q_EMIT this->windowsChanged();
    }
    if (!collapsedTabIDs_.empty()) {
        // A fold stays on a tab only while tabs are nested under it: once the last one has gone,
        // the next tab nested there would vanish under a row that shows no fold.
        TextViewSet shown, parents;
        for (const auto &window : windows_)
            for (const auto &tab : window.tabs) {
                shown.insert(tab.id);
                if (tab.parentID) parents.insert(*tab.parentID);
            }
        // A fold stays only on a tab that is shown and is the parent of some shown tab. With folds
        // {a, b}, if b's last child closes, then only a stays folded.
        const auto holding = [&](const QString &id) { return shown.contains(id) && parents.contains(id); };
        // The folds are written only when at least one is dropped.
        if (!std::all_of(collapsedTabIDs_.begin(), collapsedTabIDs_.end(), holding)) {
            auto kept = collapsedTabIDs_;
            kept.removeIf([&](const QString &id) { return !holding(id); });
            setCollapsedTabIDs(std::move(kept));
        }
    }
    applyWindowScope();
    if (state_ != state) {
        logger_.info("State %{public}s -> %{public}s", state_.description(), state.description());
        state_ = state;
        Q_EMIT stateChanged();
    }
    assign(error_, OptionalText(), &TabStore::errorChanged);
}

void TabStore::applyBrowserEvents(const WindowList &windows) {
    // The first snapshot after a start or a quit still updates the records, but its tabs do not
    // move the selection or the scroll.
    const bool steersSidebar = hasReceivedBrowserSnapshot_;
    hasReceivedBrowserSnapshot_ = true;

    const auto mapping = resolver_.resolve(windows, [this](std::int64_t windowID) { return windowKeys_.keyOf(windowID); });
    // Records still waiting note the window they now wait in, so that they keep it through
    // later restarts.
    bool rekeyed = false;
    // Rekeying alone, with no events, is enough to save.
    for (const auto &[id, key] : resolver_.rekeyed())
        if (const auto it = book_.records.find(id); it != book_.records.end() && it->second.windowKey != key) {
            it->second.windowKey = key;
            rekeyed = true;
        }
    auto current = makeResolvedSnapshot(windows, mapping, &resolvedTabs_);
    const auto events = differ_.diff(lastSnapshot_.tabs, lastSnapshot_.windowIDs, current.tabs, current.windowIDs,
                                     current.browserWasRunning);
    // The new mapping is published before the records are updated from the events.
    if (ondrakeIDs_ != mapping) {
        ondrakeIDs_ = mapping;
        Q_EMIT ondrakeIDsChanged();
    }

    QSet<OndrakeID> created;
    for (const auto &event : events)
        if (const auto *c = event.as<TabEvent::TabCreated>()) created.insert(c->id);

    // An active created tab is preferred; otherwise the last created tab in snapshot order is
    // used. For example, if X and Y were created and neither is active, Y is chosen.
    if (steersSidebar && !created.isEmpty()) {
        const ResolvedTab *candidate = nullptr;
        for (const auto &tab : current.tabs)
            if (tab.isActive && created.contains(tab.ondrakeID)) {
                candidate = &tab;
                break;
            }
        if (!candidate)
            for (auto it = current.tabs.rbegin(); it != current.tabs.rend(); ++it)
                if (created.contains(it->ondrakeID)) {
                    candidate = &*it;
                    break;
                }
        if (candidate) {
            revealTab(candidate->sessionTabID, windows);
            // The scroll is armed when the tab is active or when a scroll is still expected. The
            // counter is reset whenever a candidate is found; each poll without one lowers it by
            // one.
            bool arm = pendingNewTabScrollPolls_ > 0;
            if (candidate->isActive) {
                selectOnly(candidate->sessionTabID);
                logger_.debug("New active tab %{public}s took the selection", candidate->ondrakeID.toString());
                arm = true;
            }
            if (arm) {
                assign(newTabScrollTargetID_, OptionalText(candidate->sessionTabID), &TabStore::newTabScrollTargetIDChanged);
                logger_.debug("New tab %{public}s armed the sidebar scroll", candidate->ondrakeID.toString());
            }
            pendingNewTabScrollPolls_ = 0;
        } else if (pendingNewTabScrollPolls_ > 0) {
            --pendingNewTabScrollPolls_;
        }
    } else if (steersSidebar && pendingNewTabScrollPolls_ > 0) {
        --pendingNewTabScrollPolls_;
    }

    // The snapshot the next poll is compared with; the one it replaces is written over next time.
    const auto keepAsLastSnapshot = [this](ResolvedSnapshot &&snapshot) {
        // lastSnapshot_ takes the new snapshot, and the old tab vector goes to resolvedTabs_ so
        // the next makeResolvedSnapshot can write over it.
        std::swap(lastSnapshot_, snapshot);
        resolvedTabs_.recycle(std::move(snapshot.tabs));
    };
    if (events.empty()) {
        keepAsLastSnapshot(std::move(current));
        if (rekeyed) {
            Q_EMIT recordsChanged();
            scheduleSave();
        }
        return;
    }

    // A record coming back to a tab keeps the parent it had, or, when that one did not come
    // back, its nearest stored ancestor that did, as long as it stands before it in the same
    // window; the browser's tree learns the link as from a drag.
    QHash<OndrakeID, std::size_t> positions;  // built on first need: most polls reattach nothing
    // Only tabs created this poll, with no parent in the browser but a stored parent, are
    // considered.
    for (auto &tab : current.tabs) {
        if (!created.contains(tab.ondrakeID) || tab.parentOndrakeID) continue;
        const auto stored = book_.records.find(tab.ondrakeID);
        if (stored == book_.records.end() || !stored->second.parentID) continue;
        // Positions are built once, on the first tab that needs them.
        if (positions.isEmpty())
            for (std::size_t i = 0; i < current.tabs.size(); ++i) positions.insert(current.tabs[i].ondrakeID, i);
        const auto found = nearestShownAncestor(book_, *stored->second.parentID, positions);
        if (!found) continue;
        const auto &parentID = current.tabs[*found].ondrakeID;
        const auto parent = current.tabs.begin() + std::ptrdiff_t(*found);
        // The parent must be in the same window and stand before the tab; otherwise the tab is
        // left unlinked.
        if (parent->windowID != tab.windowID || parent->index >= tab.index) continue;
        // Setting the parent here means book_.apply below records the link as well.
        tab.parentOndrakeID = parentID;
        const auto window = std::find_if(windows.begin(), windows.end(),
                                         [&](const SafariWindow &w) { return w.safariID == tab.windowID; });
        // From and to index are equal, so the tab stays where it is and only gains a parent. The
        // expected address and tab count come from this poll, with a count of 0 when the window is
        // not found.
        pendingRelinks_.push_back(SafariTabMove{
            .windowID = tab.windowID,
            .fromIndex = tab.index,
            .count = 1,
            .toIndex = tab.index,
            .expectedURL = tab.url.value_or(QString()),
            .expectedTabCount = window != windows.end() ? std::int64_t(window->tabs.size()) : 0,
            .tabID = tab.sessionTabID,
            .newParentID = parent->sessionTabID,
        });
    }

    const bool closedTabHistory = flags_->isEnabled(FeatureFlag::closedTabHistory());
    const bool changed = book_.apply(events, current.tabs, scheduler_.wallNow(), closedTabHistory,
                                     [this](std::int64_t windowID) { return windowKeys_.keyOf(windowID); });
    // Closed tabs whose records hold user state are handed to resolver_.release.
    for (const auto &event : events)
        if (const auto *closed = event.as<TabEvent::TabClosed>())
            if (const auto it = book_.records.find(closed->id); it != book_.records.end() && it->second.hasUserState())
                resolver_.release(it->second);
    // This is kept only after book_.apply, which reads current.tabs.
    keepAsLastSnapshot(std::move(current));
    if (changed || rekeyed) {
        Q_EMIT recordsChanged();
        scheduleSave();
    }
    logger_.debug("Applied %ld browser event(s)", qint64(events.size()));
}

void TabStore::revealTab(const QString &sessionTabID, const WindowList &windows) {
    // The search uses the given windows, since publish has not yet replaced windows_.
    const auto window = std::find_if(windows.begin(), windows.end(), [&](const SafariWindow &w) {
        return std::any_of(w.tabs.begin(), w.tabs.end(), [&](const SafariTab &t) { return t.id == sessionTabID; });
    });
    if (window == windows.end()) return;
    // A folded window that holds the tab is unfolded first.
    if (collapsedWindowIDs_.contains(window->id())) {
        auto ids = collapsedWindowIDs_;
        ids.erase(window->id());
        setCollapsedWindowIDs(std::move(ids));
    }
    // Parents are looked up only within this window.
    TextViewMap<const std::optional<QString> *> parents;
    for (const auto &tab : window->tabs) parents.insert_or_assign(tab.id, &tab.parentID);
    const auto parentOf = [&](QStringView id) {
        const auto found = parents.find(id);
        return found != parents.end() ? *found->second : std::nullopt;
    };
    auto collapsed = collapsedTabIDs_;
    TextSet visited;
    auto ancestor = parentOf(sessionTabID);
    // Each ancestor is unfolded in turn. The walk stops at a parent outside the window or at one
    // seen before, so a loop of links ends it.
    while (ancestor && parents.contains(*ancestor) && !visited.contains(*ancestor)) {
        visited.insert(*ancestor);
        collapsed.erase(*ancestor);
        ancestor = parentOf(*ancestor);
    }
    // The folds are written even when nothing was unfolded.
    setCollapsedTabIDs(std::move(collapsed));
}

// The selection becomes this one tab, anchored on it.
void TabStore::selectOnly(const QString &sessionTabID) { setSelection(TabSelection{{sessionTabID}, sessionTabID}); }

}  // namespace ondrake
