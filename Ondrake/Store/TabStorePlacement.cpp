/*
 * Runs the three kinds of queued tab moves that follow a poll (placing reopened tabs, nesting tabs
 * opened from links, and nesting reattached tabs again) through one shared mover. After any move
 * took effect, it reads the browser again so the sidebar shows the result. Each coroutine holds a
 * lifetime token and checks it after every await, since the store can be gone by the time a
 * suspended step resumes.
 */
#include "TabStore.h"

namespace ondrake {

QCoro::Task<> TabStore::placePendingRestores() {
    if (pendingRestores_.empty()) co_return;
    // The list is settled before the first await, so restores added while a move is under way
    // wait for the next pass instead of being lost.
    auto moves = advancePendingRestores(pendingRestores_, windows_, ondrakeIDs_, logger_);
    if (moves.empty()) co_return;
    const auto alive = lifetime();
    if (co_await performMoves(std::move(moves), QStringLiteral("Could not place a reopened tab")) && !alive.expired())
        co_await republishAfterMoves();
}

QCoro::Task<> TabStore::nestLinkedTabs() {
    const auto alive = lifetime();
    auto moves = co_await adapter_.takePendingLinkMoves();
    // The flag is read only after the adapter's pending moves were taken, so with the flag off
    // they are still drained, then dropped.
    if (alive.expired() || moves.empty() || !flags_->isEnabled(FeatureFlag::autoNestLinkedTabs())) co_return;
    if (co_await performMoves(std::move(moves), QStringLiteral("Could not auto-nest a linked tab")) && !alive.expired())
        co_await republishAfterMoves();
}

QCoro::Task<> TabStore::restoreReattachedNesting() {
    if (pendingRelinks_.empty()) co_return;
    // std::exchange empties the queue before the first await, so relinks queued by a poll that
    // lands during these moves wait for the next pass.
    auto moves = std::exchange(pendingRelinks_, {});
    const auto alive = lifetime();
    if (co_await performMoves(std::move(moves), QStringLiteral("Could not nest a reattached tab again")) &&
        !alive.expired())
        co_await republishAfterMoves();
}

QCoro::Task<bool> TabStore::performMoves(std::vector<SafariTabMove> moves, QString failureMessage) {
    const auto alive = lifetime();
    bool done = false;
    for (const auto &move : moves) {
        if (alive.expired()) co_return false;
        if (!adapter_.supports(BrowserCapabilities::move)) {
            // A browser that cannot move still counts as done, so the caller goes on to republish.
            done = true;
            continue;
        }
        try {
            co_await adapter_.moveTabs(move);
            done = true;
        } catch (const std::exception &error) {
            // One failed move is only logged; the loop goes on, and done keeps whatever earlier
            // moves set.
            if (!alive.expired()) logger_.debug("%{public}s: %s", failureMessage, QString::fromUtf8(error.what()));
        }
    }
    co_return done;
}

QCoro::Task<> TabStore::republishAfterMoves() {
    const auto alive = lifetime();
    WindowList windows;
    try {
        windows = co_await adapter_.snapshot();
    } catch (...) {
        // Any failure of the snapshot leaves the published windows as they were.
        co_return;
    }
    if (alive.expired()) co_return;
    takePoll(std::move(windows));
}

}  // namespace ondrake
