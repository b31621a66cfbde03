/*
 * Draws a favicon into a frame: with no usable image, a 12-point globe centred in the frame in the
 * placeholder colour; otherwise the image, fitted by fittedRect and clipped to rounded corners.
 */
#include "Ondrake/Sidebar/FaviconView.h"

#include "Ondrake/Sidebar/SymbolCatalog.h"

#include <QPainter>
#include <QPainterPath>

namespace ondrake {

QRectF FaviconView::fittedRect(QSizeF imageSize, const QRectF &frame) {
    // An empty image size or frame gives an empty rect.
    if (imageSize.isEmpty() || frame.isEmpty()) return {};
    // A 32×16 image in a 16×16 frame becomes 16×8 and is placed 4 points down, so it sits centred.
    const QSizeF fitted = imageSize.scaled(frame.size(), Qt::KeepAspectRatio);
    return QRectF(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

void FaviconView::paint(QPainter &painter, const QRectF &frame, const QColor &placeholderColor,
                        SymbolPixmaps &symbols) const {
    if (!hasImage()) {
        const QRectF box(frame.center().x() - kPlaceholderSide / 2, frame.center().y() - kPlaceholderSide / 2,
                         kPlaceholderSide, kPlaceholderSide);
        symbols.paint(painter, u"globe", box, placeholderColor);
        return;
    }
    // Dividing by the device pixel ratio makes a 32-pixel image at ratio 2 count as 16 points.
    const QRectF target = fittedRect(QSizeF(image->size()) / image->devicePixelRatio(), frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(target, kCornerRadius, kCornerRadius);
    // Intersecting keeps any clip the caller already set.
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(target, *image);
    painter.restore();
}

}  // namespace ondrake
