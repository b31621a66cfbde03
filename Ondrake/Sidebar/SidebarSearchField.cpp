/*
 * Pairs a frameless line edit with a close button and paints a magnifying glass in the left margin
 * of the row. What the user types goes to the store's query, and the store's query comes back
 * through showQuery, so changes made elsewhere reach the field without echoing back. An event
 * filter on the line edit turns the search keys into store calls and tracks focus, reporting each
 * change through fieldFocusChanged. When an environment is given, its theme sets the text and
 * placeholder colours and repaints the glass.
 */
#include "Ondrake/Sidebar/SidebarSearchField.h"

#include "Ondrake/Sidebar/SidebarEnvironment.h"
#include "Ondrake/Sidebar/SidebarIconButton.h"
#include "Ondrake/Sidebar/SymbolCatalog.h"
#include "Ondrake/Sidebar/TabActivation.h"

#include "Async.h"
#include "Store/TabStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace ondrake {

namespace {
constexpr int kGlassSize = 11;
}

SidebarSearchField::SidebarSearchField(TabStore &store, SidebarEnvironment *environment, QWidget *parent)
    : QWidget(parent), store_(store), environment_(environment) {
    auto *row = new QHBoxLayout(this);
    // The left margin is the glass's width plus a 6 px gap, so the edit starts to the right of
    // where paintEvent draws the symbol.
    row->setContentsMargins(kGlassSize + 6, 0, 0, 0);  // the glass is painted in the margin
    row->setSpacing(6);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("sidebarSearchField"));
    field_->setFrame(false);
    field_->setPlaceholderText(tr("Search tabs"));
    field_->setAccessibleName(tr("Search tabs"));
    QFont font = field_->font();
    font.setPixelSize(12);
    field_->setFont(font);
    field_->installEventFilter(this);
    row->addWidget(field_, 1);

    close_ = new SidebarIconButton(SidebarHeaderModel::closeSearchButton(), 11, environment, this);
    row->addWidget(close_);

    // textEdited fires only for the user's own edits, not for setText, so showQuery writing the
    // store's query back never calls setSearchQuery again.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) { store_.setSearchQuery(text); });
    connect(&store_, &TabStore::searchQueryChanged, this, &SidebarSearchField::showQuery);
    connect(close_, &QToolButton::clicked, this, [this] { store_.toggleSearch(); });
    if (environment) connect(environment, &SidebarEnvironment::themeChanged, this, &SidebarSearchField::applyTheme);
    // Fills the field from the query the store already holds, before any change signal arrives.
    showQuery();
    applyTheme();
}

void SidebarSearchField::focusField() { field_->setFocus(Qt::ShortcutFocusReason); }

bool SidebarSearchField::eventFilter(QObject *watched, QEvent *event) {
    // Only the line edit's events are looked at, and every event passes on except the search keys
    // consumed below.
    if (watched != field_) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // searchKey gives a SearchKey or nothing; a mapped key is acted on and swallowed, so the
        // line edit never receives it.
        if (const auto key = searchKey(static_cast<QKeyEvent *>(event)->key())) {
            handle(*key);
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
        // Escape and the arrows belong to the field while it has focus, not to a window shortcut.
        if (searchKey(static_cast<QKeyEvent *>(event)->key())) event->accept();
        break;
    case QEvent::FocusIn: setFocused(true); break;
    case QEvent::FocusOut: setFocused(false); break;
    default: break;
    }
    return false;
}

void SidebarSearchField::handle(SearchKey key) {
    switch (key) {
    case SearchKey::previous: store_.moveSearchSelection(-1); break;
    case SearchKey::next: store_.moveSearchSelection(1); break;
    case SearchKey::activate:
        startDetached(TabActivation::activateHighlightedResult(store_), Logger(QStringLiteral("Sidebar")),
                      QStringLiteral("Opening a search result"));
        break;
    case SearchKey::escape: store_.closeSearch(); break;
    }
}

void SidebarSearchField::showQuery() {
    // Comparing first keeps setText from moving the cursor and clearing undo when the store echoes
    // back the text just typed.
    if (field_->text() != store_.searchQuery()) field_->setText(store_.searchQuery());
}

void SidebarSearchField::setFocused(bool focused) {
    // Repeated focus events of the same kind emit nothing.
    if (focused == focused_) return;
    focused_ = focused;
    emit fieldFocusChanged(focused);
}

void SidebarSearchField::applyTheme() {
    // Without an environment, the light tokens and the widget's own palette resolve the colours.
    const auto &theme = environment_ ? environment_->theme() : SidebarThemeTokens::light();
    const QPalette &colours = environment_ ? environment_->palette() : this->palette();
    QPalette palette = field_->palette();
    // A transparent base lets the parent's background show behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.foreground.resolved(colours));
    palette.setColor(QPalette::PlaceholderText, theme.mutedForeground.resolved(colours));
    field_->setPalette(palette);
    update();
}

void SidebarSearchField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &theme = environment_ ? environment_->theme() : SidebarThemeTokens::light();
    // The glass is centred vertically: in a 30 px tall field its top is at (30 - 11) / 2 = 9.5.
    const QRectF glass(0, (height() - kGlassSize) / 2.0, kGlassSize, kGlassSize);
    symbols_.paint(painter, u"magnifyingglass", glass, theme.mutedForeground.resolved(palette()));
}

}  // namespace ondrake
