/*
 * Holds the sidebar's state: tab records and groups, selection, collapsed windows and tabs,
 * settings, recently closed tabs and favicons, each published by its own signal. The constructor
 * loads the persisted state, then wires the favicon loader, feature flags, commands and refresh
 * coalescer to the store. Changes to records, groups, flags, history and the close behaviour reach
 * scheduleSave, which waits kSaveDelay before save writes one document. A change of window scope
 * bumps the presentation revision and trims the selection to the tabs still listed.
 */
#include "TabStore.h"

#include <QPointer>

namespace ondrake {

TabStore::TabStore(BrowserAdapter &adapter, TabRecordFileStore persistence, Services services, QObject *parent)
    : QObject(parent),
      isCompact_(services.standardDefaults.boolForKey(kCompactKey)),
      scheduler_(services.scheduler),
      workspace_(services.workspace),
      permission_(services.permission),
      defaults_(services.standardDefaults),
      adapter_(adapter),
      persistence_(std::move(persistence)),
      faviconLoader_(std::make_unique<FaviconLoader>(services.paths, std::move(services.http), services.scheduler)),
      lastWindowScope_(currentWindowScope(services.standardDefaults)) {
    // Loading is given the wall clock, and the one loaded state supplies the book, the history and
    // the settings; its outcome is logged below and decides whether to save at once.
    auto [loaded, outcome] = persistence_.load(scheduler_.wallNow());
    book_ = TabRecordBook(loaded.records, loaded.groups);
    recentlyClosed_ = loaded.recentlyClosed;
    settings_ = loaded.settings;

    // The loader is the store's own and never calls back once it is gone.
    faviconLoader_->setOnLoad([this](const QString &host, const QImage &icon) { storeFavicon(host, icon); });

    flags_ = std::make_unique<FeatureFlags>(loaded.featureOverrides, std::move(services.environment));
    // Any thread may change a flag; the store hears of it on the main thread.
    flags_->setOnChange([store = QPointer<TabStore>(this), &scheduler = scheduler_](const FeatureOverrides &) {
        // The change is posted to the scheduler, and the QPointer turns the queued call into
        // nothing if the store is gone by then. The save follows because save writes the flags'
        // overrides into the document.
        scheduler.post([store] {
            if (!store) return;
            store->assign(store->flagsVersion_, store->flagsVersion_ + 1, &TabStore::flagsVersionChanged);
            store->scheduleSave();
        });
    });

    // The no-op deleter means this pointer never deletes the store; it exists only so commands get
    // a weak_ptr, which expires when the destructor resets it.
    self_ = std::shared_ptr<TabRecordWriting>(static_cast<TabRecordWriting *>(this), [](TabRecordWriting *) {});
    commands_ = std::make_shared<TabCommands>(adapter_, *flags_, std::weak_ptr<TabRecordWriting>(self_), scheduler_);
    // A pass queued behind one that outlived the store has nothing left to refresh.
    coalescer_ = std::make_shared<RefreshCoalescer>([this, alive = lifetime()]() -> QCoro::Task<> {
        // A store already gone yields a task that finishes at once instead of calling refresh.
        if (alive.expired()) return []() -> QCoro::Task<> { co_return; }();
        return refresh();
    });

    windowKeys_.continueAfter(loaded.records);
    resolver_.loadPool(loaded.records);
    logger_.info("Loaded %{public}ld record(s): %{public}s", qint64(loaded.records.size()), outcome.description());
    using Kind = TabRecordFileStore::LoadOutcome::Kind;
    // A migrated or recovered load is written back out.
    if (outcome.kind == Kind::migrated || outcome.kind == Kind::recovered) scheduleSave();

    connect(&defaults_, &UserDefaults::didChange, this, &TabStore::userDefaultsChanged);
    watchReadInputs();
}

// Resetting first expires the weak pointer held by commands before any member is torn down.
TabStore::~TabStore() { self_.reset(); }

// MARK: Published fields

void TabStore::setSelection(TabSelection selection) { assign(selection_, std::move(selection), &TabStore::selectionChanged); }

void TabStore::setCollapsedWindowIDs(StringSet ids) {
    assign(collapsedWindowIDs_, std::move(ids), &TabStore::collapsedWindowIDsChanged);
}

void TabStore::setCollapsedTabIDs(StringSet ids) { assign(collapsedTabIDs_, std::move(ids), &TabStore::collapsedTabIDsChanged); }

void TabStore::setRecentlyClosed(ClosedTabStack history) {
    // Saved only when assign reports a change.
    if (assign(recentlyClosed_, std::move(history), &TabStore::recentlyClosedChanged)) scheduleSave();
}

void TabStore::setSettings(AppSettings settings) {
    const auto before = settings_.parentCloseBehavior;
    const bool behaviourChanged = settings.parentCloseBehavior != before;
    assign(settings_, std::move(settings), &TabStore::settingsChanged);
    // Only a change of parentCloseBehavior schedules a save; the other settings are written
    // whenever some other change saves.
    if (behaviourChanged) scheduleSave();
}

void TabStore::storeFavicon(const QString &host, const QImage &image) {
    // An equal image for the host skips both the insert and the signal.
    if (const auto *known = favicons_.find(host); known && *known == image) return;
    favicons_.insert(host, image);
    Q_EMIT faviconsChanged();
}

void TabStore::setBook(TabRecordBook book) {
    // The old book is kept so syncFromBook can compare against it.
    auto previous = std::exchange(book_, std::move(book));
    syncFromBook(previous.records, previous.groups);
}

void TabStore::releaseForReattachment(const TabRecord &record) { resolver_.release(record, true); }

void TabStore::addPendingRestores(const std::vector<PendingRestore> &restores) {
    pendingRestores_.insert(pendingRestores_.end(), restores.begin(), restores.end());
}

// MARK: Saving

void TabStore::syncFromBook(const RecordMap &previousRecords, const GroupMap &previousGroups) {
    const bool recordsChanged = book_.records != previousRecords;
    const bool groupsChanged = book_.groups != previousGroups;
    // Nothing emitted or saved when both maps are equal; otherwise each changed map emits its
    // signal and one save follows.
    if (!recordsChanged && !groupsChanged) return;
    if (recordsChanged) Q_EMIT this->recordsChanged();
    if (groupsChanged) Q_EMIT this->groupsChanged();
    scheduleSave();
}

void TabStore::scheduleSave() {
    // Each call replaces the held timer handle with a new one due after kSaveDelay.
    saveTimer_ = scheduler_.after(kSaveDelay, [this] { save(); });
}

void TabStore::save() {
    const auto now = scheduler_.wallNow();
    PersistedState document;
    document.featureOverrides = flags_->overrides();
    document.settings = settings_;
    document.recentlyClosed = recentlyClosed_;
    document.savedAt = now;

    auto pruned = book_;
    // Prunes a copy of the book using kClosedRecordLifetime; the book is replaced only when
    // something was removed, and that replacement emits and schedules a further save through
    // syncFromBook.
    if (pruned.prune(now, TabRecordBook::kClosedRecordLifetime) > 0) setBook(std::move(pruned));
    document.records.reserve(book_.records.size());
    for (const auto &[_, record] : book_.records) document.records.push_back(record);
    for (const auto &[_, group] : book_.groups) document.groups.push_back(group);

    // A failed write is logged and swallowed; the in-memory state stays as it was.
    try {
        persistence_.save(document, now);
    } catch (const std::exception &error) {
        logger_.error("Could not save records: %{public}s", QString::fromUtf8(error.what()));
    }
}

// MARK: Window scope

TabStore::WindowList TabStore::listedWindows() const {
    return scopedWindows(currentWindowScope(defaults_), windowOrdering_.sorted(windows_));
}

void TabStore::applyWindowScope() {
    // Nothing selected and no anchor means nothing to trim.
    if (selection_.ids.empty() && !selection_.anchor) return;
    // Every poll comes here while rows are selected: views into the listed tabs, in Qt's table
    // keyed by our hash, cost no allocation a tab.
    const auto windows = listedWindows();
    QSet<HashedText> visible;
    for (const auto &window : windows)
        for (const auto &tab : window.tabs) visible.insert(HashedText(tab.id));
    const auto shown = [&](const QString &id) { return visible.contains(HashedText(id)); };
    auto next = selection_;
    next.ids.removeIf([&](const QString &id) { return !shown(id); });
    // A hidden anchor is dropped, so a later shift-click falls back to a plain click in extend.
    if (next.anchor && !shown(*next.anchor)) next.anchor.reset();
    setSelection(std::move(next));
}

void TabStore::userDefaultsChanged() {
    const auto scope = currentWindowScope(defaults_);
    // Only a change of window scope acts; other defaults changes are ignored here.
    if (scope == lastWindowScope_) return;
    lastWindowScope_ = scope;
    assign(presentationRevision_, presentationRevision_ + 1, &TabStore::presentationRevisionChanged);
    applyWindowScope();
}

std::vector<OndrakeID> TabStore::recordIDs(const std::vector<SafariTab> &tabs) const {
    std::vector<OndrakeID> ids;
    ids.reserve(tabs.size());
    for (const auto &tab : tabs)
        if (const auto *id = ondrakeIDs_.find(tab.id)) ids.push_back(*id);
    return ids;
}

}  // namespace ondrake
