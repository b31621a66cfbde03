/*
 * Maps symbol names to either a freedesktop theme icon or a vector glyph drawn here, and turns
 * either into single-colour pixmaps, painted fills or QIcons. Every lookup goes through find,
 * which bisects the sorted kEntries table. render then either tints the theme icon, after
 * installIconTheme has set the search paths once, or fills the glyph outline inside the largest
 * centred square. SymbolPixmaps keeps rendered images keyed by entry, size, colour and device
 * pixel ratio, and glyphPath keeps unit-square outlines in a static cache. SymbolIconEngine draws
 * through its own SymbolPixmaps, so QIcon users get the same images, dimmed when disabled.
 */
#include "Ondrake/Sidebar/SymbolCatalog.h"

#include "Log.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <optional>
#include <mutex>

namespace ondrake {

namespace {

using Glyph = SymbolCatalog::Glyph;

// Handed to QIcon::setFallbackThemeName in installIconTheme; QIcon looks there when the current
// theme lacks a name.
constexpr const char *kFallbackTheme = "breeze";

// Sorted by symbol, so lookups can bisect.
constexpr SymbolCatalog::Entry kEntries[] = {
    {"arrow.down.circle", "download", Glyph::none},
    {"arrow.up.left.and.down.right.and.arrow.up.right.and.down.left", "transform-move", Glyph::none},
    {"book.fill", "view-readermode", Glyph::none},
    {"checkmark", "dialog-ok", Glyph::none},
    {"chevron.left", "go-previous", Glyph::none},
    {"chevron.right", "go-next", Glyph::none},
    {"clock", "clock", Glyph::none},
    {"command", nullptr, Glyph::command},
    {"ellipsis", nullptr, Glyph::ellipsis},
    {"exclamationmark.circle.fill", nullptr, Glyph::exclamationCircleFill},
    {"exclamationmark.triangle", nullptr, Glyph::exclamationTriangle},
    {"exclamationmark.triangle.fill", nullptr, Glyph::exclamationTriangleFill},
    {"flag", "flag", Glyph::none},
    {"folder", "folder", Glyph::none},
    {"gearshape.2", "configure", Glyph::none},
    {"globe", nullptr, Glyph::globe},
    {"list.bullet.indent", "format-indent-more", Glyph::none},
    {"lock.fill", "object-locked", Glyph::none},
    {"lock.shield", "security-high", Glyph::none},
    {"magnifyingglass", "edit-find", Glyph::none},
    {"moon.zzz.fill", nullptr, Glyph::moonZzz},
    {"paintbrush", "draw-brush", Glyph::none},
    {"pin.fill", "pin", Glyph::none},
    {"plus", "list-add", Glyph::none},
    {"plus.circle", nullptr, Glyph::plusCircle},
    {"rectangle.on.rectangle", "edit-copy", Glyph::none},
    {"safari", "compass", Glyph::none},
    {"sidebar.left", "sidebar-show-symbolic", Glyph::none},
    {"speaker.slash.fill", "audio-volume-muted", Glyph::none},
    {"xmark", "edit-delete-remove", Glyph::none},
    {"xmark.circle.fill", "window-close", Glyph::none},
};

// Built on the first call and shared by every later caller; a function-local static is initialised
// once, even when the first calls race.
const Logger &sidebarLog() {
    static const Logger log(QStringLiteral("Sidebar"));
    return log;
}

// Glyphs are laid out in a unit square; strokes are turned into outlines so every glyph fills.
constexpr double kStroke = 0.09;

// Turns a centre line into a filled outline of `width` with round caps and joins, so fillPath
// paints lines. simplified() merges overlapping pieces, so crossings such as the globe's grid
// don't cancel out under odd-even filling. At a 16-pixel square, kStroke 0.09 gives a stroke about
// 1.44 pixels wide.
QPainterPath stroked(const QPainterPath &path, double width = kStroke) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// An open two-point path fills to nothing by itself; it only shows once it has gone through
// stroked.
QPainterPath line(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// The mark of an exclamation: a bar and a dot, centred on x = 0.5.
QPainterPath exclamation(double top, double barBottom, double dotY) {
    // In every call here dotY minus the 0.065 radius stays below barBottom, so the dot and the bar
    // stay apart; e.g. 0.76 − 0.065 = 0.695, below 0.6.
    QPainterPath path;
    path.addRoundedRect(QRectF(0.445, top, 0.11, barBottom - top), 0.05, 0.05);
    path.addEllipse(QPointF(0.5, dotY), 0.065, 0.065);
    return path;
}

// Closed, so the same path serves as a solid fill and, through stroked, as an outline.
QPainterPath triangle() {
    QPainterPath path(QPointF(0.5, 0.08));
    path.lineTo(0.95, 0.9);
    path.lineTo(0.05, 0.9);
    path.closeSubpath();
    return path;
}

// Builds the glyph in the unit square, with y growing downwards; box scaling happens later in
// glyphPath. Glyph::none yields an empty path, because those entries are drawn from the theme.
QPainterPath unitGlyph(Glyph glyph) {
    switch (glyph) {
    case Glyph::none: return {};
    case Glyph::globe: {
        QPainterPath lines;
        lines.addEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
        lines.addEllipse(QPointF(0.5, 0.5), 0.19, 0.44);
        lines.addPath(line({0.06, 0.5}, {0.94, 0.5}));
        // At y = 0.27 the rim's chord spans about 0.125 to 0.875, so ends at 0.14 and 0.86 sit
        // just inside it and the round caps run into the rim.
        lines.addPath(line({0.14, 0.27}, {0.86, 0.27}));
        lines.addPath(line({0.14, 0.73}, {0.86, 0.73}));
        // A slightly thinner stroke than kStroke, because this glyph packs five lines into the
        // square.
        return stroked(lines, 0.085);
    }
    case Glyph::command: {
        // Four loops joined by the sides of a square, each side running on into two loops.
        QPainterPath lines;
        for (const double x : {0.25, 0.75}) {
            for (const double y : {0.25, 0.75}) lines.addEllipse(QPointF(x, y), 0.14, 0.14);
        }
        // 0.39 and 0.61 are the loop centres ± the 0.14 radius (0.25 + 0.14, 0.75 − 0.14), so each
        // side touches its two loops where they meet the square.
        for (const double at : {0.39, 0.61}) {
            lines.addPath(line({0.25, at}, {0.75, at}));
            lines.addPath(line({at, 0.25}, {at, 0.75}));
        }
        return stroked(lines);
    }
    case Glyph::moonZzz: {
        // Subtracting an offset circle leaves a crescent; the Z is a stroked polyline, united with
        // it so both fill as one shape.
        const QPainterPath moon = circle(0.42, 0.6, 0.36).subtracted(circle(0.66, 0.44, 0.3));
        QPainterPath z(QPointF(0.66, 0.08));
        z.lineTo(0.92, 0.08);
        z.lineTo(0.66, 0.34);
        z.lineTo(0.92, 0.34);
        return moon.united(stroked(z, 0.08));
    }
    case Glyph::plusCircle: {
        QPainterPath lines = circle(0.5, 0.5, 0.44);
        lines.addPath(line({0.3, 0.5}, {0.7, 0.5}));
        lines.addPath(line({0.5, 0.3}, {0.5, 0.7}));
        return stroked(lines);
    }
    // Subtracting cuts the mark out of the disc, so it shows as a hole through which the
    // background appears.
    case Glyph::exclamationCircleFill: return circle(0.5, 0.5, 0.47).subtracted(exclamation(0.2, 0.6, 0.76));
    case Glyph::exclamationTriangle: return stroked(triangle()).united(exclamation(0.36, 0.66, 0.79));
    case Glyph::exclamationTriangleFill: {
        // Uniting the triangle with a thin stroke of itself pushes its edges out by 0.03 with
        // round joins, which rounds the corners.
        QPainterPath rounded = triangle().united(stroked(triangle(), 0.06));
        return rounded.subtracted(exclamation(0.36, 0.66, 0.79));
    }
    case Glyph::ellipsis: {
        QPainterPath dots;
        for (const double x : {0.18, 0.5, 0.82}) dots.addEllipse(QPointF(x, 0.5), 0.085, 0.085);
        return dots;
    }
    }
    // Reached only for a value outside the enum, which yields an empty path.
    return {};
}

// The largest square centred in `box`.
QRectF squareIn(const QRectF &box) {
    // E.g. a 20×16 box at the origin gives side 16, placed at x 2, y 0.
    const double side = std::min(box.width(), box.height());
    return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
}

// Renders the theme icon at device pixels and replaces its colours by `color`, keeping its shape.
QPixmap tintedThemeIcon(const char *name, QSize size, const QColor &color, qreal dpr) {
    // fromTheme returns a null icon when no theme in the search path has the name, and the caller
    // then logs it.
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (icon.isNull()) return {};
    // The theme may hand back a smaller image than asked for; the drawPixmap below centres it in
    // the full size.
    QPixmap source = icon.pixmap(size, dpr);
    if (source.isNull()) return {};
    // The backing store is in device pixels, while painting happens in logical units; e.g. 16×16
    // at ratio 2 gives 32×32 pixels.
    QPixmap result(size * dpr);
    result.setDevicePixelRatio(dpr);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    const QSizeF sourceSize = source.deviceIndependentSize();
    painter.drawPixmap(QPointF((size.width() - sourceSize.width()) / 2, (size.height() - sourceSize.height()) / 2),
                       source);
    // SourceIn keeps the destination's alpha and takes the fill's colour, so every coloured pixel
    // becomes `color` and transparency is kept.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    return result;
}

// Theme entries carry Glyph::none, so a theme icon that can't be found has no glyph to fall back
// on: the result stays null after the error is logged.
QPixmap render(const SymbolCatalog::Entry &entry, QSize size, const QColor &color, qreal dpr) {
    QPixmap result;
    if (entry.themeIcon) {
        // Sets the search paths before the first theme lookup; calls after the first return at
        // once.
        SymbolCatalog::installIconTheme();
        result = tintedThemeIcon(entry.themeIcon, size, color, dpr);
        if (result.isNull()) sidebarLog().error("The icon theme has no %{public}s", QString::fromLatin1(entry.themeIcon));
        return result;
    }
    result = QPixmap(size * dpr);
    result.setDevicePixelRatio(dpr);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // The device pixel ratio is already set, so the path is built in logical size and the painter
    // scales it to device pixels.
    painter.fillPath(SymbolCatalog::glyphPath(entry.glyph, squareIn(QRectF(QPointF(0, 0), QSizeF(size)))), color);
    return result;
}

class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, QColor color) : symbol_(std::move(symbol)), color_(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        // Only the Disabled mode changes the colour: its alpha is multiplied by 0.4, so opaque
        // text becomes 40% opaque. Active and Selected draw as Normal.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        images_.paint(*painter, symbol_, rect, color);
    }

    // Paints through paint(), so the disabled dimming applies to pixmaps as well.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    // The copy starts with an empty image cache.
    QIconEngine *clone() const override { return new SymbolIconEngine(symbol_, color_); }
    QString key() const override { return QStringLiteral("ondrake.symbol"); }

private:
    QString symbol_;
    QColor color_;
    SymbolPixmaps images_;
};

}  // namespace

std::span<const SymbolCatalog::Entry> SymbolCatalog::entries() { return kEntries; }

// lower_bound compares by QLatin1String order, so kEntries must stay sorted by that same order; an
// entry out of place makes lookups near it fail.
const SymbolCatalog::Entry *SymbolCatalog::find(QStringView symbol) {
    const auto it = std::lower_bound(std::begin(kEntries), std::end(kEntries), symbol, [](const Entry &entry, QStringView key) {
        return QLatin1String(entry.symbol).compare(key) < 0;
    });
    // lower_bound gives the first entry not less than the key, so equality must still be checked.
    // E.g. "checkmark.circle" lands on "chevron.left" and yields nullptr.
    if (it == std::end(kEntries) || QLatin1String(it->symbol) != symbol) return nullptr;
    return &*it;
}

void SymbolCatalog::installIconTheme() {
    static std::once_flag once;
    // call_once runs the setup exactly once, even when threads draw at the same time.
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        // Finds every existing "icons" directory under the generic data locations.
        QStringList found = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                      QStandardPaths::LocateDirectory);
        // Without any data location found, the usual system directory is tried.
        if (found.isEmpty()) found << QStringLiteral("/usr/share/icons");
        for (const QString &path : std::as_const(found)) {
            // Appends without duplicates, so the paths QIcon already searched keep their order and
            // priority.
            if (!paths.contains(path)) paths << path;
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackTheme));
        // Without a platform theme QIcon never gets as far as the fallback; the base theme that
        // every freedesktop theme inherits leads there.
        if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
    });
}

// A glyph entry answers true without touching the theme; a theme entry needs the theme set up
// first, so hasThemeIcon sees the added paths.
bool SymbolCatalog::canDraw(QStringView symbol) {
    const Entry *entry = find(symbol);
    if (!entry) return false;
    if (!entry->themeIcon) return true;
    installIconTheme();
    return QIcon::hasThemeIcon(QString::fromLatin1(entry->themeIcon));
}

// A zero-width or zero-height box gives an empty square and draws nothing.
void SymbolPixmaps::paint(QPainter &painter, QStringView symbol, const QRectF &box, const QColor &color) {
    const SymbolCatalog::Entry *entry = SymbolCatalog::find(symbol);
    if (!entry) {
        sidebarLog().error("No image for the symbol %{public}s", symbol.toString());
        return;
    }
    const QRectF square = squareIn(box);
    if (square.isEmpty()) return;
    // Long lists draw the same few glyphs on every row: unturned and unscaled, a cached image
    // looks the same and costs a fraction of filling the outline.
    const QTransform &transform = painter.worldTransform();
    // Only an identity or translation-only transform keeps a pixmap sharp; a scale or rotation
    // would blur it.
    const bool plain = transform.type() <= QTransform::TxTranslate;
    // A transformed glyph is filled as a path in place; a theme icon has no path, so it always
    // goes through a pixmap.
    if (!entry->themeIcon && !plain) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(SymbolCatalog::glyphPath(entry->glyph, square), color);
        painter.restore();
        return;
    }
    // Rounds up so the image covers the square; e.g. 15.5 becomes 16, centred 0.25 beyond each
    // edge.
    const QSize size(qCeil(square.width()), qCeil(square.height()));
    // Renders at the target device's pixel ratio so the cached image matches its backing store;
    // without a device, 1 is used.
    const QPixmap image = pixmap(*entry, size, color, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    painter.drawPixmap(QPointF(square.center().x() - size.width() / 2.0, square.center().y() - size.height() / 2.0),
                       image);
}

// Draws anew on every call, with no caching.
QPixmap SymbolCatalog::pixmap(QStringView symbol, QSize size, const QColor &color, qreal devicePixelRatio) {
    const Entry *entry = find(symbol);
    if (!entry || size.isEmpty()) return {};
    return render(*entry, size, color, devicePixelRatio);
}

QPixmap SymbolPixmaps::pixmap(QStringView symbol, QSize size, const QColor &color, qreal devicePixelRatio) {
    const SymbolCatalog::Entry *entry = SymbolCatalog::find(symbol);
    if (!entry || size.isEmpty()) return {};
    return pixmap(*entry, size, color, devicePixelRatio);
}

// Keys hold the entry's address, which is stable because entries live in the static table, and the
// colour as QRgb, so equal colours hit the same slot whatever their spec.
QPixmap SymbolPixmaps::pixmap(const SymbolCatalog::Entry &entry, QSize size, const QColor &color, qreal devicePixelRatio) {
    if (size.isEmpty()) return {};
    const Key key{&entry, size, color.rgba(), devicePixelRatio};
    if (const auto found = images_.constFind(key); found != images_.cend()) return *found;
    QPixmap result = render(entry, size, color, devicePixelRatio);
    // Null results are not stored, so a missing theme icon is looked up and logged again on each
    // call.
    if (result.isNull()) return result;
    // At capacity the whole cache is dropped rather than one image: the 257th distinct image
    // starts a fresh cache holding only itself.
    if (images_.size() >= kCapacity) images_.clear();
    images_.insert(key, result);
    return result;
}

QIcon SymbolCatalog::icon(QStringView symbol, const QColor &color) {
    return QIcon(new SymbolIconEngine(symbol.toString(), color));
}

// Width and height scale separately, so a non-square box stretches the glyph; the calls here pass
// a square from squareIn.
QPainterPath SymbolCatalog::glyphPath(Glyph glyph, const QRectF &box) {
    QTransform toBox;
    toBox.translate(box.x(), box.y());
    toBox.scale(box.width(), box.height());
    // Stroking and simplifying a glyph costs far more than drawing it; every row draws one.
    static std::array<std::optional<QPainterPath>, std::size_t(Glyph::ellipsis) + 1> unit;
    auto &cached = unit[std::size_t(glyph)];
    if (!cached) cached = unitGlyph(glyph);
    return toBox.map(*cached);
}

}  // namespace ondrake
