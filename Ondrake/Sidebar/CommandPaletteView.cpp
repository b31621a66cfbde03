/*
 * Shows the tab store's search as a popup: a field that writes the query into the store, and below
 * it either a list of matching tabs or a centred message. The store holds the state. Each store
 * change the view listens to calls refresh, which copies the query, results, favicons and
 * highlight into PaletteResultModel, and the delegate paints each row from the model's roles. Keys
 * typed in the field are caught by the event filter and turned into selection moves, activation or
 * dismissal. Refresh does nothing while the view is hidden, so showing refreshes first, and hiding
 * clears the query.
 */
#include "Ondrake/Sidebar/CommandPaletteView.h"

#include "Ondrake/Sidebar/FaviconView.h"
#include "Ondrake/Sidebar/SearchKey.h"
#include "Ondrake/Sidebar/SidebarText.h"
#include "Ondrake/Sidebar/SymbolCatalog.h"
#include "Ondrake/Sidebar/TabActivation.h"
#include "Ondrake/Sidebar/WrappingLabel.h"

#include "Async.h"
#include "Store/TabStore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ondrake {

namespace {
// Vertical padding above and below a row's two lines; sizeHint counts it twice.
constexpr int kRowPadding = 2;
// Used by both sizeHint and paint, so the measured height matches what is drawn.
constexpr int kTitlePixels = 13;
constexpr int kCaptionPixels = 11;

// Window text at 55% opacity: the muted colour for the globe, the host caption, the glass and the
// placeholder text.
QColor secondary(const QPalette &palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55f);
    return color;
}

// Favicon, title and host, on the accent's tint when highlighted.
class PaletteResultDelegate : public QStyledItemDelegate {
public:
    PaletteResultDelegate(std::shared_ptr<SymbolPixmaps> symbols, QObject *parent)
        : QStyledItemDelegate(parent), symbols_(std::move(symbols)) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        // Counts the caption line even for rows without a host, so every row has the same height,
        // which setUniformItemSizes relies on. With a 16-pixel title and a 13-pixel caption, the
        // row is 16 + 1 + 13 + 2·2 + 4 = 38 pixels.
        const int lines = QFontMetrics(sidebar::sizedFont(option.font, kTitlePixels)).height() + 1
                          + QFontMetrics(sidebar::sizedFont(option.font, kCaptionPixels)).height();
        return QSize(option.rect.width(), lines + 2 * kRowPadding + 4);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Content is inset 8 pixels on each side, while the tint below still fills the whole
        // option rect.
        const QRectF row = QRectF(option.rect).adjusted(8, 0, -8, 0);
        // The highlight comes from the model role, not from the view's selection, which is
        // switched off.
        if (index.data(PaletteResultModel::HighlightedRole).toBool()) {
            QColor tint = option.palette.color(QPalette::Highlight);
            tint.setAlphaF(0.22f);
            painter->fillRect(option.rect, tint);
        }
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        // A null image is passed as no image, so FaviconView draws the globe.
        const FaviconView favicon{image.isNull() ? std::nullopt : std::optional<QImage>(image)};
        const QRectF icon(row.left(), row.center().y() - FaviconView::kSide / 2, FaviconView::kSide, FaviconView::kSide);
        favicon.paint(*painter, icon, secondary(option.palette), *symbols_);

        const double textLeft = icon.right() + 8;
        // Clamped at zero so a very narrow row elides to nothing instead of getting a negative
        // width.
        const double width = std::max(0.0, row.right() - textLeft);
        const QFont titleFont = sidebar::sizedFont(option.font, kTitlePixels);
        const QFont captionFont = sidebar::sizedFont(option.font, kCaptionPixels);
        const QString host = index.data(PaletteResultModel::HostRole).toString();
        const double titleHeight = QFontMetricsF(titleFont).height();
        // With no host the caption takes no room and the title alone is centred; otherwise the
        // block grows by the caption height plus the one-pixel gap.
        const double captionHeight = host.isEmpty() ? 0 : QFontMetricsF(captionFont).height() + 1;
        // Centres the title-and-caption block: with the row centre at 20, a 16-pixel title and a
        // 14-pixel caption block, drawing starts at y = 20 − 15 = 5.
        double y = row.center().y() - (titleHeight + captionHeight) / 2;
        painter->setFont(titleFont);
        painter->setPen(option.palette.color(QPalette::WindowText));
        painter->drawText(QRectF(textLeft, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(titleFont).elidedText(index.data().toString(), Qt::ElideRight, width));
        if (!host.isEmpty()) {
            // The caption starts one pixel below the title, and its rect height takes that gap
            // back out of captionHeight.
            y += titleHeight + 1;
            painter->setFont(captionFont);
            painter->setPen(secondary(option.palette));
            painter->drawText(QRectF(textLeft, y, width, captionHeight - 1), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(captionFont).elidedText(host, Qt::ElideRight, width));
        }
        // Undoes the font, pen and render hint so the next row starts clean.
        painter->restore();
    }

private:
    // The same SymbolPixmaps the palette's glass icon was given.
    std::shared_ptr<SymbolPixmaps> symbols_;
};

// The glass in front of the field, in the secondary colour.
class GlassIcon : public QWidget {
public:
    GlassIcon(std::shared_ptr<SymbolPixmaps> symbols, QWidget *parent) : QWidget(parent), symbols_(std::move(symbols)) {
        // The symbol is painted over the whole widget rect, so the fixed size is also the glass's
        // size.
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        symbols_->paint(painter, u"magnifyingglass", QRectF(rect()), secondary(palette()));
    }

private:
    std::shared_ptr<SymbolPixmaps> symbols_;
};
}  // namespace

PaletteResult PaletteResult::of(const SafariTab &tab) {
    std::optional<QString> host;
    if (tab.url && !tab.url->host().isEmpty()) host = tab.url->host();
    QString title = tab.title;
    if (title.isEmpty()) title = host.value_or(QStringLiteral("Untitled"));
    return {tab.id, title, host, FaviconLoader::faviconHost(tab.url)};
}

void PaletteResultModel::setResults(std::vector<SafariTab> tabs, const SharedTextMap<QImage> &favicons) {
    // When the tabs are the same there is no reset, so the list keeps its scroll position. Only
    // the favicons may differ, and sharing is checked before the full comparison.
    if (tabs == tabs_) {
        if (favicons_.isSharedWith(favicons) || favicons_ == favicons) return;
        favicons_ = favicons;
        // The range needs at least one row; when the favicons change, every row's decoration is
        // marked changed.
        if (!tabs_.empty()) emit dataChanged(index(0), index(int(tabs_.size()) - 1), {Qt::DecorationRole});
        return;
    }
    // New matches mean a full reset, and results_ is rebuilt in tab order so that row i of
    // results_ always describes tabs_[i]. The highlight is left alone here; refresh sets it right
    // after.
    beginResetModel();
    tabs_ = std::move(tabs);
    favicons_ = favicons;
    results_.clear();
    results_.reserve(tabs_.size());
    for (const auto &tab : tabs_) results_.push_back(PaletteResult::of(tab));
    endResetModel();
}

// Signals both the old and the new row, so one loses its tint and the other gains it. Rows out of
// range, such as -1 or an index left over from a longer list, are skipped.
void PaletteResultModel::setHighlighted(int index) {
    if (index == highlighted_) return;
    const int previous = std::exchange(highlighted_, index);
    for (const int row : {previous, index})
        if (row >= 0 && row < rowCount()) emit dataChanged(this->index(row), this->index(row), {HighlightedRole});
}

// Returns a copy of the tab. An index past the end gives nullopt, so a click on a stale index
// activates nothing.
std::optional<SafariTab> PaletteResultModel::tabAt(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return tabs_[std::size_t(row)];
}

int PaletteResultModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(results_.size());
}

QVariant PaletteResultModel::data(const QModelIndex &index, int role) const {
    // Guards against indexes that outlive a reset.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto &result = results_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return result.title;
    // With no host this returns an empty string, which the delegate reads as having no caption
    // line.
    case HostRole: return result.host.value_or(QString());
    case HighlightedRole: return index.row() == highlighted_;
    case TabIDRole: return result.tabID;
    case Qt::DecorationRole:
        // There is no image when the tab has no favicon host or the map holds nothing for it; the
        // delegate then draws the globe.
        if (result.faviconHost) {
            if (const auto *image = favicons_.find(*result.faviconHost)) return *image;
        }
        return {};
    default: return {};
    }
}

CommandPaletteView::CommandPaletteView(TabStore &store, std::function<void()> onDismiss,
                                       std::shared_ptr<SymbolPixmaps> symbols, QWidget *parent)
    : QWidget(parent), store_(store), onDismiss_(std::move(onDismiss)), model_(this) {
    setObjectName(QStringLiteral("commandPalette"));
    setFixedSize(kSize);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 12, 12, 12);
    searchRow->setSpacing(8);
    searchRow->addWidget(new GlassIcon(symbols, this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("paletteField"));
    field_->setFrame(false);
    field_->setPlaceholderText(tr("Search open tabs"));
    field_->setAccessibleName(tr("Search open tabs"));
    field_->setFont(sidebar::sizedFont(field_->font(), 16));
    // A transparent base lets the field blend into the palette's background.
    QPalette plain = field_->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(plain);
    // Keys reach eventFilter before the line edit handles them.
    field_->installEventFilter(this);
    searchRow->addWidget(field_, 1);
    column->addLayout(searchRow);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    // Holds the placeholder and the list; refresh decides which one shows.
    area_ = new QStackedWidget(this);
    // A pasted address may be longer than the palette is wide: it breaks over lines.
    placeholder_ = new WrappingLabel(area_);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setContentsMargins(24, 0, 24, 0);
    QPalette muted = placeholder_->palette();
    muted.setColor(QPalette::WindowText, secondary(muted));
    placeholder_->setPalette(muted);
    list_ = new QListView(area_);
    list_->setObjectName(QStringLiteral("paletteResults"));
    list_->setAccessibleName(tr("Open tabs"));
    list_->setModel(&model_);
    list_->setItemDelegate(new PaletteResultDelegate(std::move(symbols), list_));
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    // No selection: the highlighted row is the store's search selection, drawn from
    // HighlightedRole.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The field keeps the keyboard; the list is for the pointer and the eye.
    list_->setFocusPolicy(Qt::NoFocus);
    area_->addWidget(placeholder_);
    area_->addWidget(list_);
    column->addWidget(area_, 1);

    // textEdited fires only on user edits, not on the setText in refresh, so copying the store's
    // query back into the field never loops into the store.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) { store_.setSearchQuery(text); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (auto tab = model_.tabAt(index.row())) activate(std::move(tab));
    });
    // Every store change that can alter the query, the matches or the favicons triggers a full
    // refresh; a change of selection alone takes the lighter highlightChanged.
    for (auto signal : {&TabStore::searchQueryChanged, &TabStore::windowsChanged, &TabStore::recordsChanged,
                        &TabStore::groupsChanged, &TabStore::faviconsChanged})
        connect(&store_, signal, this, &CommandPaletteView::refresh);
    connect(&store_, &TabStore::searchSelectedIndexChanged, this, &CommandPaletteView::highlightChanged);
    // Returns at once while the view is hidden; showEvent runs it again.
    refresh();
}

QString CommandPaletteView::emptyQueryText() { return tr("Type to search the tabs you have open."); }

QString CommandPaletteView::noMatchText(const QString &query) {
    return QStringLiteral("No open tab matches “") + query + QStringLiteral("”");
}

// While the list shows, the label still holds its last text, so that text is not reported.
QString CommandPaletteView::placeholderText() const { return showsResults() ? QString() : placeholder_->text(); }

bool CommandPaletteView::showsResults() const { return area_->currentWidget() == list_; }

void CommandPaletteView::refresh() {
    // The shell keeps the palette after it closes; matching every tab again on each keystroke
    // in the sidebar's field would be work for nobody. Showing catches up.
    if (!isVisible()) return;
    const QString &query = store_.searchQuery();
    // Compared first so the field is only rewritten when it differs, which keeps the cursor where
    // the user left it.
    if (field_->text() != query) field_->setText(query);
    model_.setResults(store_.searchResults(), store_.favicons());
    // Set after setResults, whose reset may have changed the row count the highlight is checked
    // against.
    model_.setHighlighted(store_.searchSelectedIndex());
    // An empty query shows the hint, a query without matches shows the no-match text, and anything
    // else shows the list.
    if (query.isEmpty()) {
        placeholder_->setText(emptyQueryText());
        area_->setCurrentWidget(placeholder_);
    } else if (model_.rowCount() == 0) {
        placeholder_->setText(noMatchText(query));
        area_->setCurrentWidget(placeholder_);
    } else {
        area_->setCurrentWidget(list_);
    }
}

void CommandPaletteView::highlightChanged() {
    // The same hidden guard as refresh; showing catches up.
    if (!isVisible()) return;
    const int index = store_.searchSelectedIndex();
    model_.setHighlighted(index);
    // An index of -1 or one past the end moves nothing.
    if (index >= 0 && index < model_.rowCount()) list_->scrollTo(model_.index(index), QAbstractItemView::PositionAtCenter);
}

bool CommandPaletteView::eventFilter(QObject *watched, QEvent *event) {
    if (watched != field_) return false;
    // Accepting ShortcutOverride for search keys keeps application shortcuts from taking them.
    // Returning false still lets the KeyPress arrive below.
    if (event->type() == QEvent::ShortcutOverride) {
        if (searchKey(static_cast<QKeyEvent *>(event)->key())) event->accept();
        return false;
    }
    // Anything other than a key press goes on to the field untouched.
    if (event->type() != QEvent::KeyPress) return false;
    const auto key = searchKey(static_cast<QKeyEvent *>(event)->key());
    if (!key) return false;
    switch (*key) {
    case SearchKey::previous: store_.moveSearchSelection(-1); break;
    case SearchKey::next: store_.moveSearchSelection(1); break;
    // No tab is given here, unlike a click on a row.
    case SearchKey::activate: activate(std::nullopt); break;
    case SearchKey::escape:
        if (onDismiss_) onDismiss_();
        break;
    }
    // The key is consumed, so the line edit never sees it.
    return true;
}

void CommandPaletteView::activate(std::optional<SafariTab> tab) {
    // The activation is started here and not awaited; onDismiss_ is handed on with it.
    startDetached(TabActivation::activateFromPalette(store_, std::move(tab), onDismiss_),
                  Logger(QStringLiteral("Sidebar")), QStringLiteral("Opening a tab from the palette"));
}

void CommandPaletteView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // By this point isVisible is true, so the refresh is no longer skipped and brings in any
    // changes made while hidden; the field then takes focus.
    refresh();
    field_->setFocus(Qt::OtherFocusReason);
}

void CommandPaletteView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Clears the shared query when the palette goes; any refresh this causes returns early because
    // the view is hidden.
    store_.setSearchQuery(QString());
}

}  // namespace ondrake
