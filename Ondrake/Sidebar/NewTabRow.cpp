/*
 * Paints a button by hand as a footer row. In the full layout it shows a plus, the caption and,
 * when set, the window label inside a padded box; in compact mode it shows only a plus in a
 * 28-point tile. SidebarEnvironment supplies the theme and the compact flag, and its signals
 * trigger a repaint and, for compact changes, a new size hint. Without an environment the row uses
 * the light theme and the full layout.
 */
#include "Ondrake/Sidebar/NewTabRow.h"

#include "Ondrake/Sidebar/SidebarEnvironment.h"
#include "Ondrake/Sidebar/SymbolCatalog.h"

#include <QPainter>
#include <QPainterPath>

namespace ondrake {

namespace {
constexpr int kRowHeight = 28;
constexpr int kOuterPadding = 6;
}  // namespace

NewTabRow::NewTabRow(SidebarEnvironment *environment, QWidget *parent)
    : QAbstractButton(parent), environment_(environment) {
    setObjectName(QStringLiteral("newTabRow"));
    // Reached by Tab; a click does not take the focus, which would leave the row lit after the
    // pointer went.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(tr("New Tab"));
    setMouseTracking(true);
    if (environment) {
        // environment_ is a QPointer, so it reads null once the environment is destroyed, and
        // isCompact and paintEvent check for that.
        connect(environment, &SidebarEnvironment::themeChanged, this, qOverload<>(&QWidget::update));
        connect(environment, &SidebarEnvironment::compactChanged, this, [this] {
            updateGeometry();
            update();
        });
    }
}

void NewTabRow::setTarget(const QString &help, const std::optional<QString> &windowLabel) {
    setToolTip(help);
    setAccessibleName(help);
    // The tooltip and name are always updated; a repaint happens only when the label changes.
    if (windowLabel == windowLabel_) return;
    windowLabel_ = windowLabel;
    update();
}

bool NewTabRow::isCompact() const { return environment_ && environment_->isCompact(); }

// Compact is 28 + 2·6 = 40 wide, the full row asks for 120; both are 40 tall.
QSize NewTabRow::sizeHint() const { return QSize(isCompact() ? 28 + 2 * kOuterPadding : 120, kRowHeight + 2 * kOuterPadding); }

void NewTabRow::enterEvent(QEnterEvent *) {
    hovered_ = true;
    update();
}

void NewTabRow::leaveEvent(QEvent *) {
    hovered_ = false;
    update();
}

void NewTabRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &theme = environment_ ? environment_->theme() : SidebarThemeTokens::light();
    const QColor muted = theme.mutedForeground.resolved(palette());
    const bool compact = isCompact();

    // Compact centres a 28-point tile; otherwise the box is the row inset by 6 on every side.
    const QRectF inner = compact ? QRectF(QPointF(0, 0), QSizeF(28, 28)).translated(
                                       QRectF(rect()).center() - QPointF(14, 14))
                                 : QRectF(rect()).adjusted(kOuterPadding, kOuterPadding, -kOuterPadding, -kOuterPadding);
    // Lit on hover, while pressed, or while focused, and focus only comes from Tab.
    if (hovered_ || isDown() || hasFocus()) {
        QPainterPath path;
        path.addRoundedRect(inner, 6, 6);
        painter.fillPath(path, theme.hover.resolved(palette()));
    }
    if (compact) {
        symbols_.paint(painter, u"plus", QRectF(0, 0, 12, 12).translated(inner.center() - QPointF(6, 6)), muted);
        return;
    }

    // Inside the 8-point padding: a 6-point spacer, the 16-point plus, then the words 8 apart.
    double x = inner.left() + 8 + 6 + 8;
    // An 11-point plus centred in the 16-point slot: 2.5 + 11 + 2.5.
    symbols_.paint(painter, u"plus", QRectF(x + 2.5, inner.center().y() - 5.5, 11, 11), muted);
    x += 16 + 8;
    QFont captionFont = font();
    captionFont.setPixelSize(12);
    painter.setFont(captionFont);
    painter.setPen(muted);
    const double right = inner.right() - 8;
    const QString caption = text();
    // Capped at the room left, so a long caption is elided and the window label then gets no
    // space.
    const double captionWidth = std::min<double>(QFontMetricsF(captionFont).horizontalAdvance(caption), right - x);
    painter.drawText(QRectF(x, inner.top(), captionWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(captionFont).elidedText(caption, Qt::ElideRight, captionWidth));
    x += captionWidth + 8;
    // The label is drawn only when room remains after the caption and its 8-point gap.
    if (windowLabel_ && x < right) {
        QFont labelFont = font();
        labelFont.setPixelSize(10);
        painter.setFont(labelFont);
        const QRectF box(x, inner.top(), right - x, inner.height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(labelFont).elidedText(*windowLabel_, Qt::ElideRight, box.width()));
    }
}

}  // namespace ondrake
