/*
 * Supplies test doubles for the store. The tab and window helpers build browser values with
 * defaults. FakeBrowser implements BrowserAdapter over a plain vector of windows that tests edit
 * directly; it records each request, lets optional hooks replace or throw in place of the default
 * behaviour, and holds snapshots, moves, closes and frame changes at optional Deferred gates until
 * the test releases them. StoreWorld pairs such a browser and a scripted HTTP client with
 * StorePlatform, so makeStore builds a TabStore over them and refresh runs a store refresh to
 * completion on the manual scheduler.
 */
#pragma once

#include "Store/TabStore.h"

#include "Async.h"
#include "Browser/BrowserURL.h"
#include "FixedIdentities.h"
#include "ManualScheduler.h"
#include "ScriptedHttpClient.h"
#include "StorePlatform.h"
#include "TestSupport.h"

#include <QSignalSpy>

#include <deque>
#include <functional>
#include <memory>

namespace ondrake::test {

inline SafariTab tab(const QString &id, std::int64_t windowID, std::int64_t index, bool active = false,
                     std::optional<QString> parent = std::nullopt, const QString &url = {}) {
    const QString address = url.isEmpty() ? QStringLiteral("https://%1.example/").arg(id) : url;
    return SafariTab{id, windowID, index, id, parseURL(address), active, std::move(parent)};
}

// By default the window is frontmost at index 1, and its last field is left empty.
inline SafariWindow window(std::int64_t id, std::vector<SafariTab> tabs, bool frontmost = true, std::int64_t index = 1) {
    return SafariWindow{id, index, frontmost, std::move(tabs), {}};
}

// A browser under the test's hand: it shows what the test sets, fails when told to, and can hold
// an operation at its await until the test releases it.
class FakeBrowser final : public BrowserAdapter {
public:
    BrowserCapabilities caps{0x2C3E3};
    std::vector<SafariWindow> windows;
    std::deque<std::exception_ptr> snapshotErrors;  // thrown by the next snapshots, in order
    std::optional<Deferred<>> snapshotGate;          // every snapshot waits for it while set
    std::uint64_t session = 0;
    int snapshotCount = 0;

    std::vector<SafariTabMove> moves;
    std::function<void(const SafariTabMove &)> onMove;  // may throw; default: moves and nests
    std::optional<Deferred<>> moveGate;
    // Handed out once by takePendingLinkMoves, which leaves the vector empty.
    std::vector<SafariTabMove> linkMoves;

    std::vector<std::vector<SafariTab>> closeRequests;
    std::function<void(const std::vector<SafariTab> &)> onClose;  // default: the tabs vanish
    std::optional<Deferred<>> closeGate;

    struct OpenRequest {
        std::optional<QUrl> url;
        std::optional<std::int64_t> windowID;
        bool operator==(const OpenRequest &) const = default;
    };
    std::vector<OpenRequest> openRequests;
    std::function<void(const OpenRequest &)> onOpen;  // may throw; default: openNow
    int openedTabs = 0;
    // Windows opened without a window id get 900, 901 and so on.
    std::int64_t nextWindowID = 900;
    std::vector<std::pair<QUrl, QString>> readingListAdds;
    std::function<void()> onReadingListAdd;  // may throw
    std::vector<std::pair<bool, QString>> pinRequests, muteRequests;
    std::function<void(const SafariTab &)> onPin, onMute;  // may throw

    std::optional<SafariWindowFrameChange> nextFrameChange;
    std::optional<std::exception_ptr> frameError;
    std::optional<Deferred<>> frameGate;  // moving a window aside and putting it back wait for it
    std::vector<SafariWindowFrameChange> restoreRequests;
    // For these ids restoreWindowBounds throws windowNotFound once its gate is passed.
    std::set<std::int64_t> goneWindows;
    std::optional<bool> zoomAnswer;
    int zoomQueries = 0;

    BrowserCapabilities capabilities() const override { return caps; }
    std::uint64_t sessionSerial() const override { return session; }

    QCoro::Task<std::vector<SafariWindow>> snapshot() override {
        // The count is raised before the gate and before any queued error, so calls that wait or
        // throw are counted too.
        ++snapshotCount;
        if (snapshotGate) co_await *snapshotGate;
        if (!snapshotErrors.empty()) {
            auto error = snapshotErrors.front();
            snapshotErrors.pop_front();
            // One queued error is consumed per call, in order; later calls succeed once the queue
            // is empty.
            std::rethrow_exception(error);
        }
        // The copy means the test can edit windows afterwards without changing a snapshot already
        // returned.
        std::vector<SafariWindow> copy = windows;
        co_return copy;
    }
    QCoro::Task<> activateTab(SafariTab) override { co_return; }
    // Unlike closeTabs, this path records nothing, waits at no gate and skips onClose.
    QCoro::Task<> closeTab(SafariTab tab) override { removeTabs({tab}); co_return; }
    QCoro::Task<> closeTabs(std::vector<SafariTab> tabs) override {
        // The request is recorded before the gate, so a test can see it while the close is held.
        closeRequests.push_back(tabs);
        if (closeGate) co_await *closeGate;
        if (onClose) onClose(tabs);
        else removeTabs(tabs);
        co_return;
    }
    QCoro::Task<> moveTabs(SafariTabMove move) override {
        moves.push_back(move);
        if (moveGate) co_await *moveGate;
        if (onMove) onMove(move);
        else moveNow(move);
        co_return;
    }
    QCoro::Task<std::vector<SafariTabMove>> takePendingLinkMoves() override {
        auto taken = std::exchange(linkMoves, {});
        co_return taken;
    }
    // Both calls ignore their arguments and share the gate, error and queued change in frame().
    QCoro::Task<std::optional<SafariWindowFrameChange>> reserveSpace(double, double) override { return frame(); }
    QCoro::Task<std::optional<SafariWindowFrameChange>> setLeftEdge(double) override { return frame(); }
    QCoro::Task<> restoreWindowBounds(SafariWindowFrameChange change) override {
        restoreRequests.push_back(change);
        if (frameGate) co_await *frameGate;
        // The gone check runs only after the gate opens, so a window can be marked gone while the
        // call waits.
        if (goneWindows.contains(change.windowID)) throw SafariControllerError::windowNotFound();
        co_return;
    }
    QCoro::Task<std::optional<bool>> isWindowZoomed(std::int64_t) override {
        ++zoomQueries;
        co_return zoomAnswer;
    }
    QCoro::Task<> openTab(std::optional<QUrl> url, std::optional<std::int64_t> windowID) override {
        openRequests.push_back({url, windowID});
        // A set onOpen replaces openNow entirely; a hook that wants the tab to appear must call
        // openNow itself.
        if (onOpen) onOpen(openRequests.back());
        else openNow(openRequests.back());
        co_return;
    }
    QCoro::Task<> addReadingListItem(QUrl url, QString title) override {
        readingListAdds.emplace_back(url, title);
        if (onReadingListAdd) onReadingListAdd();
        co_return;
    }
    QCoro::Task<> setPinned(bool pinned, SafariTab tab) override {
        pinRequests.emplace_back(pinned, tab.id);
        if (onPin) onPin(tab);
        co_return;
    }
    QCoro::Task<> setMuted(bool muted, SafariTab tab) override {
        muteRequests.emplace_back(muted, tab.id);
        if (onMute) onMute(tab);
        co_return;
    }

    // The tab shows up at the end of its window; no window, or a window that has gone, as the
    // browser answers it: a new window in front, or windowNotFound.
    void openNow(const OpenRequest &request) {
        // Ids count up across all opens: opened-1, opened-2 and so on.
        const QString id = QStringLiteral("opened-%1").arg(++openedTabs);
        if (!request.windowID) {
            for (auto &w : windows) w.isFrontmost = false;
            const std::int64_t windowID = nextWindowID++;
            windows.insert(windows.begin(), SafariWindow{windowID, 1, true,
                                                        {SafariTab{id, windowID, 1, id, request.url, true, {}}}, {}});
            // The new window goes in front and every window is renumbered, so [A(1), B(2)] becomes
            // [new(1), A(2), B(3)].
            for (std::size_t i = 0; i < windows.size(); ++i) windows[i].index = std::int64_t(i) + 1;
            return;
        }
        for (auto &w : windows)
            if (w.safariID == *request.windowID) {
                // The tab is appended at index size + 1 and is not made active.
                w.tabs.push_back(SafariTab{id, w.safariID, std::int64_t(w.tabs.size()) + 1, id, request.url, false, {}});
                return;
            }
        // Reached only when a window id was given and no window has it.
        throw SafariControllerError::windowNotFound();
    }

    // Indexes are 1-based, and toIndex counts positions after the tab is taken out: in [a, b, c],
    // fromIndex 1 and toIndex 3 remove a to give [b, c], then insert it at the end, giving [b, c,
    // a]. A window id that matches no window changes nothing.
    void moveNow(const SafariTabMove &move) {
        for (auto &w : windows) {
            if (w.safariID != move.windowID) continue;
            auto moved = w.tabs.at(std::size_t(move.fromIndex - 1));
            w.tabs.erase(w.tabs.begin() + (move.fromIndex - 1));
            // The parent is always replaced by the move's, so a move with no new parent clears the
            // nesting.
            moved.parentID = move.newParentID;
            w.tabs.insert(w.tabs.begin() + (move.toIndex - 1), moved);
            for (std::size_t i = 0; i < w.tabs.size(); ++i) w.tabs[i].index = std::int64_t(i) + 1;
        }
    }

    // Tabs are matched by id in every window; ids that appear nowhere are ignored, and each window
    // is renumbered from 1.
    void removeTabs(const std::vector<SafariTab> &tabs) {
        for (auto &w : windows) {
            std::erase_if(w.tabs, [&](const SafariTab &t) {
                return std::any_of(tabs.begin(), tabs.end(), [&](const SafariTab &c) { return c.id == t.id; });
            });
            for (std::size_t i = 0; i < w.tabs.size(); ++i) w.tabs[i].index = std::int64_t(i) + 1;
        }
    }

private:
    // Waits at the gate, then throws on every call while frameError is set. Otherwise the queued
    // change is handed out once and later calls return nullopt.
    QCoro::Task<std::optional<SafariWindowFrameChange>> frame() {
        if (frameGate) co_await *frameGate;
        if (frameError) std::rethrow_exception(*frameError);
        auto change = std::exchange(nextFrameChange, std::nullopt);
        co_return change;
    }
};

// The platform around a store, over a browser under the test's hand.
struct StoreWorld : StorePlatform {
    FakeBrowser browser;
    std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>();
    Environment environment;

    // EXPECT_TRUE records a failure but lets construction go on.
    StoreWorld() { EXPECT_TRUE(folders.isValid()); }

    QString recordFile() const { return fileStore().fileURL(); }
    using StorePlatform::makeStore;
    // The using declaration keeps the base overloads visible, since declaring makeStore here would
    // hide them; this one fills in this world's browser, client and environment.
    std::unique_ptr<TabStore> makeStore() { return makeStore(browser, http, environment); }
    // The record file as written, the clock advanced past any pending save first.
    PersistedState written() { return fileStore().load(scheduler.wallNow()).state; }

    // Runs the scheduler until the refresh task finishes, so the store's state is settled when
    // this returns.
    void refresh(TabStore &store) { runToCompletion(scheduler, store.requestRefresh()); }
};

}  // namespace ondrake::test
