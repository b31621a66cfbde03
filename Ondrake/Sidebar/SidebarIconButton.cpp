/*
 * Draws an icon-only tool button and a hairline divider with the sidebar theme. The button is 10
 * points larger than its symbol, fills a hover shape while pressed or under the pointer, and draws
 * a focus ring only when focus came from the keyboard. The divider fills its one-pixel height with
 * the theme border at half its alpha.
 */
#include "Ondrake/Sidebar/SidebarIconButton.h"

#include "Ondrake/Sidebar/SidebarEnvironment.h"
#include "Ondrake/Sidebar/SymbolCatalog.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace ondrake {

SidebarIconButton::SidebarIconButton(HeaderIcon icon, int symbolSize, SidebarEnvironment *environment,
                                     QWidget *parent)
    : QToolButton(parent), symbolSize_(symbolSize), environment_(environment) {
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    // Five points around the symbol on each side: a 16-point symbol gives a 26-point button.
    setFixedSize(symbolSize + 10, symbolSize + 10);
    setIcon(icon);
    if (environment) connect(environment, &SidebarEnvironment::themeChanged, this, qOverload<>(&QWidget::update));
}

void SidebarIconButton::setIcon(const HeaderIcon &icon) {
    icon_ = icon;
    setToolTip(icon.help);
    setAccessibleName(icon.accessibleName);
    update();
}

void SidebarIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &theme = environment_ ? environment_->theme() : SidebarThemeTokens::light();
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.hover.resolved(palette()));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    if (hasFocus() && showsFocus_) {
        painter.setPen(QPen(theme.accent.resolved(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel pen on whole pixels, so the ring is crisp.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    const QRectF box(QPointF(0, 0), QSizeF(symbolSize_, symbolSize_));
    // The symbol box is moved so its centre meets the button's centre.
    symbols_.paint(painter, icon_.symbol, box.translated(QRectF(rect()).center() - box.center()),
                         theme.mutedForeground.resolved(palette()));
}

void SidebarIconButton::focusInEvent(QFocusEvent *event) {
    const auto reason = event->reason();
    // Set before the base handler runs, so the repaint it causes already knows whether to draw the
    // ring; focus from a click shows none.
    showsFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QToolButton::focusInEvent(event);
}

SidebarDivider::SidebarDivider(SidebarEnvironment *environment, QWidget *parent)
    : QWidget(parent), environment_(environment) {
    setFixedHeight(1);
    // Clicks pass through the divider to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (environment) connect(environment, &SidebarEnvironment::themeChanged, this, qOverload<>(&QWidget::update));
}

void SidebarDivider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor color = (environment_ ? environment_->theme() : SidebarThemeTokens::light()).border.resolved(palette());
    // Halves whatever alpha the border colour already has.
    color.setAlphaF(color.alphaF() * 0.5f);
    painter.fillRect(rect(), color);
}

}  // namespace ondrake
