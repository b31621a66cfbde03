/*
 * A focusable button that paints either a catalog symbol or a text caption and runs its stored
 * action when clicked. Its size is fixed once, at construction, from sizeHint, so the face alone
 * decides it. Enter and leave events flip the hover flag and repaint; painting reads that flag for
 * the rounded backing and the stronger ink, and adds an accent ring while the button has focus.
 */
#include "Overlay/OverlayBarButton.h"

#include "Overlay/OverlayBarLayout.h"
#include "Overlay/OverlayBarView.h"

#include "Ondrake/Sidebar/SymbolCatalog.h"

#include <QPainter>
#include <QPainterPath>

namespace ondrake {

OverlayBarButton::OverlayBarButton(Face face, QString help, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), face_(std::move(face)), action_(std::move(action)) {
    setFixedSize(sizeHint());
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A button built without an action does nothing when clicked.
        if (action_) action_();
    });
}

QSize OverlayBarButton::sizeHint() const {
    // A caption button is as wide as its caption needs, while a symbol button takes the layout's
    // single fixed button size.
    return (face_.symbol.isEmpty() ? OverlayBarLayout::captionButtonSize(face_.caption) : OverlayBarLayout::buttonSize)
        .toSize();
}

void OverlayBarButton::paintEvent(QPaintEvent *) {
    const auto &theme = OverlayBarView::tokens(colorSchemeOf(palette()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(background, theme.hover.resolved(palette()));
    }
    const QColor ink = symbolColor(theme, isHovering_).resolved(palette());
    if (face_.symbol.isEmpty()) {
        painter.setFont(OverlayBarLayout::captionFont());
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, face_.caption);
    } else {
        // An 11-point semibold symbol is about this big.
        const QRectF box = QRectF(0, 0, 13, 13).translated(QRectF(rect()).center() - QPointF(6.5, 6.5));
        symbols_.paint(painter, face_.symbol, box, ink);
    }
    if (hasFocus()) {
        painter.setPen(QPen(theme.accent.resolved(palette()), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The 1.5-wide stroke is centred on its path, so insetting the rectangle by half of it,
        // 0.75, keeps the whole ring inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius, cornerRadius);
    }
}

void OverlayBarButton::enterEvent(QEnterEvent *event) {
    isHovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OverlayBarButton::leaveEvent(QEvent *event) {
    isHovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace ondrake
