/*
 * A QListView over a SidebarRowModel that rebuilds the model from the TabStore and paints it
 * through a SidebarRowDelegate, whose style and per-row state come from closures reading this
 * list. Store signals coalesce into one queued rebuild. A rebuild after window, group or fold
 * changes collects the rows the model inserts or removes into a Change, then animates inserted
 * rows fading in and the rows below a removal sliding into place. Mouse handlers record a press,
 * turn movement into a SidebarListDrag, and on release either drop the drag or activate the part
 * that was pressed. Actions and callbacks are copied before being called, because they may rebuild
 * the list.
 */
#include "Ondrake/Sidebar/SidebarTabList.h"

#include "Ondrake/Sidebar/MiddleClickCatcher.h"
#include "Ondrake/Sidebar/SidebarEnvironment.h"
#include "Ondrake/Sidebar/SidebarMetrics.h"
#include "Ondrake/Sidebar/SymbolCatalog.h"

#include "Browser/BrowserURL.h"
#include "Ondrake/Model/FaviconHost.h"
#include "Store/TabStore.h"

#include "PlainText.h"
#include "ScheduledAnimation.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace ondrake {

SidebarTabList::SidebarTabList(TabStore &store, SidebarEnvironment &environment, QWidget *parent)
    : QListView(parent), store_(store), environment_(&environment), clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    setObjectName(QStringLiteral("SidebarTabList"));
    setAccessibleName(QStringLiteral("Tabs"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // Entries are not assumed to share one height, since headings and rows are laid out from the
    // model's own geometry.
    setUniformItemSizes(false);
    setSpacing(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars stay hidden; scrolling comes from the wheel, the keys and scrollToTab.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(int(sidebar::kRowPitch));
    // Tracking delivers moves with no button held, which hover needs in order to follow the
    // pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    // The style closure returns style_ by reference at paint time, so applyStyle and compact
    // changes reach the delegate without replacing it.
    delegate_ = new SidebarRowDelegate([this]() -> const SidebarRowDelegate::Style & { return style_; },
                                       [this](int row) {
                                           // The state starts from the change animation's opacity
                                           // and offset; tab entries then add hover and whether
                                           // the row is the one being dragged.
                                           SidebarRowDelegate::State state = changeState(row);
                                           const auto &entry = model_.entry(row);
                                           if (entry.row) {
                                               const QString &id = entry.row->tab().id;
                                               state.hovered = hoveredTab_ == id;
                                               state.skipRow = drag_ && drag_->tabID == id;
                                           }
                                           return state;
                                       },
                                       this);
    setItemDelegate(delegate_);
    setModel(&model_);
    // Heights can change without rows being added or removed, so the item layout is redone on the
    // next pass.
    connect(&model_, &SidebarRowModel::geometryChanged, this, [this] { scheduleDelayedItemsLayout(); });
    // The rows a keyed rebuild adds or takes away are what its animation shows; any other change
    // of rows ends a running one, whose rows would no longer be where it thinks.
    connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Outside a keyed rebuild, any removal ends the running animation; inside one, only a
        // running animation is settled, because the new change replaces it.
        if (!collectsChange_ || changeAnimation_->isRunning()) settleChange();
        if (!collectsChange_) return;
        // For a removal of rows first..last, row last+1 is the first to move, and its top is taken
        // before it moves; because insertedFirst equals insertedEnd, nothing fades, and rows from
        // first on slide.
        Change &c = change_ ? *change_ : change_.emplace();
        c.oldShiftedTop = model_.top(last + 1);
        c.insertedFirst = c.insertedEnd = c.shiftedFirst = first;
    });
    connect(&model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int) {
        if (!collectsChange_) return;
        if (changeAnimation_->isRunning()) settleChange();
        Change &c = change_ ? *change_ : change_.emplace();
        // Only the first recorded top is kept, so a removal followed by an insertion measures from
        // where the rows stood before the whole rebuild.
        if (!c.oldShiftedTop) c.oldShiftedTop = model_.top(first);
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // An insertion outside a keyed rebuild ends any animation at once.
        if (!collectsChange_) return settleChange();
        // rowsAboutToBeInserted has emplaced change_ during this same collection.
        Change &c = *change_;
        c.insertedFirst = first;
        // Inserted rows first..last fade in, and the rows after them are the ones that may slide.
        c.insertedEnd = c.shiftedFirst = last + 1;
    });

    // A middle click on a tab closes it with the current actions; the row is looked up again
    // because the tab may have left the list.
    middleClick_ = new MiddleClickFilter(
        viewport(),
        [this](QPoint point) { return tabAt(point); },
        [this](const QString &tabID) {
            const int row = model_.rowOfTab(tabID);
            if (row < 0) return;
            // The action may rebuild the list or replace the actions: it runs from copies.
            const auto close = rowActions().close;
            close(SafariTab(model_.entry(row).row->tab()));
        });

    // Each of these store signals only queues a rebuild, so several in one turn of the event loop
    // cost a single rebuild.
    for (const auto signal : {&TabStore::windowsChanged, &TabStore::recordsChanged, &TabStore::groupsChanged,
                              &TabStore::ondrakeIDsChanged, &TabStore::selectionChanged, &TabStore::collapsedTabIDsChanged,
                              &TabStore::collapsedWindowIDsChanged, &TabStore::faviconsChanged, &TabStore::viewModeChanged,
                              &TabStore::searchQueryChanged, &TabStore::searchSelectedIndexChanged,
                              &TabStore::settingsChanged, &TabStore::flagsVersionChanged,
                              &TabStore::presentationRevisionChanged})
        connect(&store_, signal, this, &SidebarTabList::scheduleRebuild);
    // A moved search highlight makes the next rebuild scroll to the highlighted row.
    connect(&store_, &TabStore::searchSelectedIndexChanged, this, [this] { followsHighlight_ = true; });
    // Only these changes mark the next rebuild as keyed, and only a keyed rebuild animates.
    for (const auto signal : {&TabStore::windowsChanged, &TabStore::collapsedTabIDsChanged,
                              &TabStore::collapsedWindowIDsChanged, &TabStore::groupsChanged})
        connect(&store_, signal, this, [this] { changeKeyed_ = true; });
    // A compact change rebuilds at once, since the content and its padding depend on it.
    connect(environment_, &SidebarEnvironment::compactChanged, this, &SidebarTabList::rebuild);
    connect(environment_, &SidebarEnvironment::themeChanged, this, [this] {
        applyStyle();
        viewport()->update();
    });
    applyStyle();
    rebuild();
}

SidebarTabList::~SidebarTabList() = default;

void SidebarTabList::setScheduler(Scheduler *scheduler) {
    // Animations belong to a scheduler: a change in progress is ended and both animations are
    // dropped before new ones are made. With no scheduler, scrolls jump and changes do not
    // animate.
    settleChange();
    scroll_.reset();
    changeAnimation_.reset();
    scheduler_ = scheduler;
    if (!scheduler_) return;
    scroll_ = std::make_unique<ScheduledAnimation>(*scheduler_, verticalScrollBar(), "value");
    changeAnimation_ = std::make_unique<ScheduledAnimation>(*scheduler_, this, "changeProgress");
}

void SidebarTabList::setActions(TabRowActions actions) { actions_ = std::move(actions); }
void SidebarTabList::setSearchActions(TabRowActions actions) { searchActions_ = std::move(actions); }
void SidebarTabList::setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
void SidebarTabList::setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

void SidebarTabList::scheduleRebuild() {
    // Calls made before the queued call runs find the flag set and do nothing.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // A direct rebuild in the meantime clears the flag, so the queued call then does nothing.
        if (rebuildQueued_) rebuild();
    }, Qt::QueuedConnection);
}

void SidebarTabList::rebuild() {
    rebuildQueued_ = false;
    const bool compact = environment_ && environment_->isCompact();
    // Only the windows and the folds animate, and only within one arrangement: a new arrangement
    // or a search is a new list, and a drag keeps its rows where the pointer left them.
    const auto form = model_.content().form;
    // Collecting needs a keyed change since the last rebuild, an animation object and no drag;
    // exchange clears the keyed flag whatever the outcome.
    collectsChange_ = std::exchange(changeKeyed_, false) && changeAnimation_ && !drag_;
    auto input = SidebarListContent::Input::of(store_, clock_(), compact);
    // Tabs closed long ago are forgotten now and then rather than tracked one by one.
    if (faviconHosts_.size() > 2 * std::size_t(std::max<qsizetype>(1024, store_.ondrakeIDs().size()))) faviconHosts_.clear();
    input.faviconHostOf = [this](const SafariTab &tab) {
        auto known = faviconHosts_.find(tab.id);
        // A cached host is reused while the tab's URL stays the same; a new URL recomputes the
        // host and replaces the entry.
        if (known == faviconHosts_.end() || !sameURL(known->second.url, tab.url))
            known = faviconHosts_.insert_or_assign(tab.id, FaviconHost{tab.url, faviconHost(tab.url)}).first;
        return known->second.host;
    };
    model_.apply(SidebarListContent::build(input));
    // From here on, model signals settle instead of collecting. A change is dropped when the form
    // switched, or when the list shows search results.
    if (std::exchange(collectsChange_, false) && change_
        && (model_.content().form != form || form == SidebarListContent::Form::search))
        change_.reset();
    if (change_ && !changeAnimation_->isRunning()) {
        Change &c = *change_;
        // Measured, not summed: headings that stay may change height in the same rebuild.
        if (c.oldShiftedTop && c.shiftedFirst < model_.rowCount())
            c.shift = std::max(0, *c.oldShiftedTop - model_.top(c.shiftedFirst));
        // Nothing inserted and nothing to slide leaves nothing to animate.
        if (c.insertedEnd == c.insertedFirst && c.shift == 0) {
            change_.reset();
        } else {
            changeProgress_ = 0;
            // The animation drives the changeProgress property from 0 to 1 and settles the change
            // when it ends.
            changeAnimation_->start(1.0, kChangeDuration, QEasingCurve::OutCubic, [this] { settleChange(); });
            viewport()->update();
        }
    }
    const SidebarListContent &content = model_.content();
    const int horizontal = content.horizontalPadding();
    const int vertical = content.padsOutsideContent() ? SidebarListContent::kVerticalPadding : 0;
    // Margins are set only when they differ, which avoids a relayout on every rebuild.
    if (viewportMargins() != QMargins(horizontal, vertical, horizontal, vertical))
        setViewportMargins(horizontal, vertical, horizontal, vertical);
    if (style_.compact != compact) {
        style_.compact = compact;
        viewport()->update();
    }
    // The flag is cleared in every form, but only a search list follows the highlight.
    if (std::exchange(followsHighlight_, false) && content.form == SidebarListContent::Form::search) {
        // A highlight outside the results marks no row, and nothing scrolls.
        for (int row = 0; row < model_.rowCount(); ++row) {
            const auto &entry = model_.entry(row);
            if (entry.row && entry.row->isSelected) {
                scrollToTab(entry.row->tab().id, PositionAtCenter, kHighlightScrollDuration);
                break;
            }
        }
    }
    // Rows may have moved under a pointer that stood still: what it hovers is the row under it now.
    if (!drag_ && viewport()->underMouse()) setHoveredTab(tabAt(viewport()->mapFromGlobal(QCursor::pos())));
    else if (hoveredTab_ && model_.rowOfTab(*hoveredTab_) < 0) hoveredTab_.reset();
    // A drag whose row went away ends without an outcome.
    if (drag_ && model_.rowOfTab(drag_->tabID) < 0) {
        drag_.reset();
        press_.reset();
        viewport()->update();
    }
}

void SidebarTabList::applyStyle() {
    // Without an environment the light tokens are used; the palette and font come from the widget.
    style_.theme = environment_ ? environment_->theme() : SidebarThemeTokens::light();
    style_.palette = palette();
    style_.font = font();
    style_.compact = environment_ && environment_->isCompact();
}

void SidebarTabList::changeEvent(QEvent *event) {
    QListView::changeEvent(event);
    // Palette and font changes feed the delegate's style, which otherwise is refreshed only on
    // theme changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        applyStyle();
        viewport()->update();
    }
}

// MARK: Geometry

QPointF SidebarTabList::toContent(QPointF viewportPoint) const {
    // Content coordinates are viewport coordinates plus the scroll offsets.
    return viewportPoint + QPointF(horizontalOffset(), verticalOffset());
}

QPointF SidebarTabList::toViewport(QPointF contentPoint) const {
    return contentPoint - QPointF(horizontalOffset(), verticalOffset());
}

SidebarListGeometry SidebarTabList::geometry() const { return SidebarListGeometry(model_, viewport()->width(), style_); }

std::optional<QPointF> SidebarTabList::contentPointAt(QPoint viewportPoint) const {
    // Points outside the viewport, such as in its margins, hit no entry.
    if (!viewport()->rect().contains(viewportPoint)) return std::nullopt;
    return toContent(viewportPoint);
}

int SidebarTabList::entryAt(QPoint viewportPoint) const {
    const auto point = contentPointAt(viewportPoint);
    return point ? geometry().entryAt(*point) : -1;
}

std::optional<QString> SidebarTabList::tabAt(QPoint viewportPoint) const {
    const auto point = contentPointAt(viewportPoint);
    return point ? geometry().tabAt(*point) : std::nullopt;
}

const TabRowActions &SidebarTabList::rowActions() const {
    // The search form uses its own actions when they have been set, and the regular ones
    // otherwise.
    if (model_.content().form == SidebarListContent::Form::search && searchActions_) return *searchActions_;
    return actions_;
}

int SidebarTabList::rowOfKey(SidebarListEntry::Kind kind, const QString &key) const {
    // Tabs are found through the model's lookup; other kinds are found by scanning, and -1 means
    // none.
    if (kind == SidebarListEntry::Kind::tab) return model_.rowOfTab(key);
    for (int row = 0; row < model_.rowCount(); ++row)
        if (model_.entry(row).kind == kind && model_.entry(row).key == key) return row;
    return -1;
}

std::optional<QString> SidebarTabList::hoveredTab() const { return hoveredTab_; }

void SidebarTabList::setHoveredTab(const std::optional<QString> &tabID) {
    if (hoveredTab_ == tabID) return;
    // Both the old and the new hovered rows are repainted, skipping any that are no longer listed.
    for (const auto &id : {hoveredTab_, tabID}) {
        if (!id) continue;
        const int row = model_.rowOfTab(*id);
        if (row >= 0) viewport()->update(visualRect(model_.index(row)));
    }
    hoveredTab_ = tabID;
}

bool SidebarTabList::scrollToTab(const QString &tabID, ScrollHint hint, Seconds duration) {
    const int row = model_.rowOfTab(tabID);
    if (row < 0) return false;
    // Layout must be current, or scrollTo would compute from stale row positions.
    executeDelayedItemsLayout();
    if (scroll_) scroll_->stop();
    // The view's own arithmetic finds the end; the animation then starts from where it stood.
    QScrollBar *bar = verticalScrollBar();
    const int from = bar->value();
    // The bar jumps to the target to learn it, is put back, and then eases there: from 120 and to
    // 480, the animation runs from 120 to 480.
    scrollTo(model_.index(row), hint);
    const int to = bar->value();
    // With no animation, no duration or no distance, the jump stays as it is.
    if (!scroll_ || duration <= Seconds(0) || to == from) return true;
    bar->setValue(from);
    scroll_->start(to, duration, QEasingCurve::OutCubic, nullptr);
    return true;
}

bool SidebarTabList::isScrolling() const { return scroll_ && scroll_->isRunning(); }

void SidebarTabList::setChangeProgress(double progress) {
    // Called by the change animation through its property; only a visible change needs a repaint.
    if (changeProgress_ == progress) return;
    changeProgress_ = progress;
    if (change_) viewport()->update();
}

// A change still being collected is not yet shown.
bool SidebarTabList::isChanging() const { return change_.has_value() && !collectsChange_; }

void SidebarTabList::settleChange() {
    if (changeAnimation_) changeAnimation_->stop();
    changeProgress_ = 1;
    // The repaint happens only when there was a change to clear.
    if (std::exchange(change_, std::nullopt)) viewport()->update();
}

SidebarRowDelegate::State SidebarTabList::changeState(int row) const {
    SidebarRowDelegate::State state;
    if (!change_ || collectsChange_) return state;
    const Change &c = *change_;
    // With a shift of 90, progress 0.25 offsets every row from shiftedFirst by 67.5; rows before
    // insertedFirst and shiftedFirst are drawn as they are.
    if (row >= c.insertedFirst && row < c.insertedEnd) state.opacity = changeProgress_;
    else if (row >= c.shiftedFirst) state.offset = c.shift * (1 - changeProgress_);
    return state;
}

// MARK: Mouse

void SidebarTabList::focusInEvent(QFocusEvent *event) {
    QListView::focusInEvent(event);
    // The focus ring shows only after Tab or Backtab focus, not after a click.
    showsFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
}

void SidebarTabList::mousePressEvent(QMouseEvent *event) {
    // A click hides the keyboard focus ring.
    if (std::exchange(showsFocus_, false)) viewport()->update();
    press_.reset();
    const QPointF point = toContent(event->position());
    const auto hit = contentPointAt(event->position().toPoint()) ? geometry().hitAt(point) : std::nullopt;
    // Space between the bands belongs to whatever lies behind the list.
    if (!hit) {
        // An ignored press passes to the parent widget.
        event->ignore();
        return;
    }
    // Other buttons over an entry start no press.
    if (event->button() != Qt::LeftButton) return;
    const SidebarListEntry &entry = model_.entry(hit->entry);
    // The press names its entry by kind and key, not by row, so a rebuild before the move or
    // release still finds it.
    press_ = Press{entry.kind, entry.key, hit->part, point};
    event->accept();
}

void SidebarTabList::mouseDoubleClickEvent(QMouseEvent *event) {
    // A quick second click is a click of its own, as the rows count clicks one by one.
    mousePressEvent(event);
}

void SidebarTabList::mouseMoveEvent(QMouseEvent *event) {
    const QPointF point = toContent(event->position());
    if (!(event->buttons() & Qt::LeftButton)) {
        setHoveredTab(tabAt(event->position().toPoint()));
        return;
    }
    if (!press_) return;
    if (!drag_) {
        // If begin gives no drag, later moves try again from the same press. Once a drag starts, a
        // running change is settled so its offsets do not mix with the drag.
        drag_ = SidebarListDrag::begin(model_, rowOfKey(press_->kind, press_->entryKey), press_->start, point);
        if (!drag_) return;
        settleChange();
    }
    drag_->moveTo(point, model_.content(), store_.windows());
    viewport()->update();
}

void SidebarTabList::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF point = toContent(event->position());
    // Releasing a drag drops it and never counts as a click.
    if (drag_) {
        finishDrag(point);
        press_.reset();
        return;
    }
    const auto press = std::exchange(press_, std::nullopt);
    if (!press) return;
    const int row = entryAt(event->position().toPoint());
    // A click counts only when it ends over the same entry it started on.
    if (row < 0 || model_.entry(row).kind != press->kind || model_.entry(row).key != press->entryKey) return;
    activate(row, press->part, event->modifiers());
}

void SidebarTabList::wheelEvent(QWheelEvent *event) {
    // The user's own scroll wins over one the list is still easing through.
    if (scroll_) scroll_->stop();
    QListView::wheelEvent(event);
}

void SidebarTabList::leaveEvent(QEvent *event) {
    QListView::leaveEvent(event);
    setHoveredTab(std::nullopt);
}

void SidebarTabList::activate(int row, Part part, Qt::KeyboardModifiers modifiers) {
    const SidebarListEntry &entry = model_.entry(row);
    // Every call below runs on copies: a host may rebuild the list or hand it new actions from
    // inside the call, which would pull the closure or its argument from under it.
    if (entry.row) {
        const SafariTab tab = entry.row->tab();
        const TabRowActions &actions = rowActions();
        // The action is copied into the parameter, so a host replacing the actions keeps this
        // closure alive.
        const auto run = [&tab](const TabRowActions::TabAction action) { action(tab); };  // by value
        switch (part) {
        case Part::close: return run(actions.close);
        case Part::chevron: return run(actions.toggleSubtree);
        case Part::row:
        case Part::heading: {
            const auto click = actions.click;
            return click(tab, SidebarModifiers::fromQt(modifiers));
        }
        }
        return;
    }
    // Other entries that are neither tabs nor headings do nothing; a heading toggles the collapse
    // of its window or its group.
    if (entry.kind != SidebarListEntry::Kind::heading) return;
    const SidebarListSection *section = model_.sectionOf(row);
    if (!section) return;
    if (section->window) {
        const auto toggle = callbacks_.onToggleWindowCollapse;
        toggle(SafariWindow(section->window->window));
    } else if (section->group) {
        const auto toggle = callbacks_.onToggleGroupCollapse;
        toggle(TabGroup(section->group->group()));
    }
}

// MARK: Drags

void SidebarTabList::finishDrag(QPointF contentPoint) {
    // drag_ is cleared before any callback runs, so a rebuild from inside a callback sees no drag.
    const SidebarListDrag drag = *std::exchange(drag_, std::nullopt);
    viewport()->update();
    const TabDragOutcome outcome = drag.drop(contentPoint, model_.content(), geometry().groupFrames());
    // Copies, as in activate().
    const Callbacks callbacks = callbacks_;
    // The group assignment comes from the regular actions, even while searching.
    const auto assignGroup = actions_.assignGroup;
    switch (outcome.kind) {
    case TabDragOutcome::Kind::none: break;
    case TabDragOutcome::Kind::move: callbacks.onMove(*outcome.plan); break;
    case TabDragOutcome::Kind::pin: callbacks.onPin(drag.tab); break;
    case TabDragOutcome::Kind::unpin: callbacks.onUnpin(drag.tab); break;
    case TabDragOutcome::Kind::assignGroup: assignGroup(drag.tab, outcome.group); break;
    }
}

// MARK: Menus, keys and help

std::optional<SidebarMenu> SidebarTabList::contextMenuAt(QPoint viewportPoint) const {
    const int row = entryAt(viewportPoint);
    if (row < 0) return std::nullopt;
    const SidebarListEntry &entry = model_.entry(row);
    // Tab rows build their menu from the list's groups and the actions for the current form.
    if (entry.row) return entry.row->contextMenu(model_.content().groups, rowActions());
    const SidebarListSection *section = model_.sectionOf(row);
    if (entry.kind != SidebarListEntry::Kind::heading || !section || !section->group) return std::nullopt;
    const TabGroup group = section->group->group();
    const Callbacks &c = callbacks_;
    // Each closure holds its callback and the group by value, so the menu still works after a
    // rebuild.
    GroupedTabsView::Callbacks callbacks{
        .onToggleCollapse = [f = c.onToggleGroupCollapse, group] { f(group); },
        .onRename = [f = c.onRenameGroup, group] { f(group); },
        .onSetColor = [f = c.onSetGroupColor, group](const QString &name) { f(group, name); },
        .onDelete = [f = c.onDeleteGroup, group] { f(group); },
        .onMoveUp = [f = c.onMoveGroupUp, group] { f(group); },
        .onMoveDown = [f = c.onMoveGroupDown, group] { f(group); },
    };
    return section->group->headerMenu(callbacks);
}

void SidebarTabList::showMenu(const SidebarMenu &menu, QPoint globalPos) {
    QMenu qmenu(this);
    menu.populate(qmenu);
    qmenu.exec(globalPos);
}

void SidebarTabList::contextMenuEvent(QContextMenuEvent *event) {
    QPoint point = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (!currentIndex().isValid()) return;
        // A menu opened from the keyboard appears at the centre of the current entry's band.
        point = toViewport(geometry().band(currentIndex().row()).center()).toPoint();
    }
    if (auto menu = contextMenuAt(point)) showMenu(*menu, viewport()->mapToGlobal(point));
}

void SidebarTabList::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid()) {
            activate(currentIndex().row(), Part::row, Qt::NoModifier);
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The parent's chevron from the keyboard: left folds its nested tabs away, right shows them.
        if (currentIndex().isValid()) {
            const auto &row = model_.entry(currentIndex().row()).row;
            // Left acts only on an expanded parent and Right only on a collapsed one; otherwise
            // the key falls through to QListView and moves the current index.
            if (row && row->row.hasChildren && row->row.isCollapsed == (event->key() == Qt::Key_Right)) {
                activate(currentIndex().row(), Part::chevron, Qt::NoModifier);
                return;
            }
        }
        break;
    default: break;
    }
    // Any other key shows the focus ring and stops an easing scroll before the view moves.
    showsFocus_ = true;
    if (scroll_) scroll_->stop();
    QListView::keyPressEvent(event);
    viewport()->update();
}

bool SidebarTabList::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const auto point = contentPointAt(help->pos());
        const QString text = point ? geometry().helpAt(*point) : QString();
        // Points with no help text hide a tooltip that is already showing.
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), plainToolTip(text), viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

// MARK: Painting

void SidebarTabList::paintEvent(QPaintEvent *event) {
    // The delegate paints the rows first; the focus ring and the drag overlay are drawn over them.
    QListView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsFocus_ && hasFocus() && currentIndex().isValid()) {
        const QRect rect = visualRect(currentIndex());
        const SidebarListEntry &entry = model_.entry(currentIndex().row());
        // A half-pixel inset puts the 1 px pen on pixel centres, around the content part of the
        // entry's band.
        const QRectF band(rect.left() + 0.5, rect.top() + entry.contentTop() + 0.5, rect.width() - 1, entry.content - 1);
        painter.setPen(QPen(SidebarRowDelegate::color(style_.theme.accent, style_), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(band, TabRow::kCornerRadius, TabRow::kCornerRadius);
    }
    if (drag_) paintDragOverlay(painter);
}

void SidebarTabList::paintDragOverlay(QPainter &painter) {
    const SidebarListDrag::Overlay overlay = drag_->overlay(geometry());
    painter.save();
    // The overlay is given in content coordinates and is shifted by the scroll offsets.
    painter.translate(toViewport(QPointF(0, 0)));
    // The lifted row first: the drop indicator and the pin hint lie over it.
    if (const int row = model_.rowOfTab(drag_->tabID); row >= 0 && overlay.liftedRow)
        paintLiftedRow(painter, row, *overlay.liftedRow, overlay.liftedOpacity);
    const QColor accent = SidebarRowDelegate::color(style_.theme.accent, style_);
    if (overlay.pinHint) paintPinHint(painter, *overlay.pinHint);
    if (overlay.indicator) {
        QPainterPath path;
        path.addRoundedRect(*overlay.indicator, 1, 1);
        painter.fillPath(path, accent);
    }
    painter.restore();
}

void SidebarTabList::paintPinHint(QPainter &painter, QPointF origin) {
    // The symbol and the text side by side from the hint's top-leading corner.
    const QColor accent = SidebarRowDelegate::color(style_.theme.accent, style_);
    const QFont font = SidebarRowDelegate::font(style_, 10, QFont::Medium);
    // Compact mode shows the pin symbol alone.
    const QString text = style_.compact ? QString() : QStringLiteral("Pin in Sidebar");
    constexpr double symbolSide = 9;
    constexpr double spacing = 4;
    const QFontMetricsF metrics(font);
    // The line is as tall as the symbol or the text, whichever is taller, and the symbol is
    // centred in it.
    const double height = text.isEmpty() ? symbolSide : std::max(symbolSide, metrics.height());
    const double midY = origin.y() + height / 2;
    style_.symbols->paint(painter, u"pin.fill", QRectF(origin.x(), midY - symbolSide / 2, symbolSide, symbolSide), accent);
    if (text.isEmpty()) return;
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(origin.x() + symbolSide + spacing, origin.y(), metrics.horizontalAdvance(text) + 1, height),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}

void SidebarTabList::paintLiftedRow(QPainter &painter, int row, const QRectF &band, double opacity) {
    const SidebarListEntry &entry = model_.entry(row);
    painter.save();
    painter.setOpacity(opacity);
    const TabRowGeometry g = entry.row->geometry(band, style_.compact, false, 0);
    const QColor shadow = SidebarRowDelegate::color(ThemeColor::black(), style_, 0.25);
    // A soft shadow under the lifted row: a few widening layers that fade out.
    for (int layer = 3; layer >= 1; --layer) {
        QColor c = shadow;
        c.setAlphaF(shadow.alphaF() / 3);
        QPainterPath path;
        path.addRoundedRect(g.background.translated(0, 2).adjusted(-layer * 2, -layer * 2, layer * 2, layer * 2),
                            TabRow::kCornerRadius + layer * 2, TabRow::kCornerRadius + layer * 2);
        painter.fillPath(path, c);
    }
    // The lifted row keeps a fill of its own so the rows beneath do not show through its text.
    QPainterPath body;
    body.addRoundedRect(g.background, TabRow::kCornerRadius, TabRow::kCornerRadius);
    painter.fillPath(body, SidebarRowDelegate::color(style_.theme.fill(), style_));
    SidebarRowDelegate::paintRow(painter, *entry.row, band, style_, false);
    painter.restore();
}

}  // namespace ondrake
