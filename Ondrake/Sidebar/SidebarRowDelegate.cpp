/*
 * Paints the sidebar's list entries from SidebarListEntry values and keeps text work cached
 * between paints. The view-facing paint asks a state callback for each row's opacity, offset,
 * hover and skip flag. paintEntry then draws the section tint and border from the entry's bands
 * and dispatches on the kind to paintRow, paintHeading or plain text for hints and messages. Row
 * geometry comes from TabRow and heading sizing from SidebarHeading; this code resolves theme
 * colours and fonts and places the parts. ElidedTitles and TitleLines memoize elided strings and
 * shaped single lines keyed by the text, and each clears itself whole when full.
 */
#include "Ondrake/Sidebar/SidebarRowDelegate.h"

#include "Ondrake/Sidebar/FaviconView.h"
#include "Ondrake/Sidebar/SidebarMetrics.h"
#include "Ondrake/Sidebar/SidebarRowModel.h"
#include "Ondrake/Sidebar/SymbolCatalog.h"
#include "Ondrake/Sidebar/TabGroupColorName.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace ondrake {

namespace {

// Nothing is drawn for a fully transparent colour or an empty rect.
void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &color) {
    if (color.alpha() == 0 || rect.isEmpty()) return;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// The radius is half the height, so the ends are semicircles; a 15-high badge gets radius 7.5.
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color) {
    fillRounded(painter, rect, rect.height() / 2, color);
}

// A symbol whose box is its font size, centred on `centre`, turned by `degrees`.
void paintSymbol(QPainter &painter, SymbolPixmaps &symbols, const QString &symbol, QPointF centre, double side,
                 const QColor &color, double degrees = 0) {
    // Saved and restored so the translation and rotation do not leak. The rotation is applied
    // after moving to the centre, so the symbol turns about its own middle.
    painter.save();
    painter.translate(centre);
    if (degrees != 0) painter.rotate(degrees);
    symbols.paint(painter, symbol, QRectF(-side / 2, -side / 2, side, side), color);
    painter.restore();
}

}  // namespace

// A cached cut is reused only for the same font and width; a change of either redoes it. When the
// cache reaches kCapacity it is emptied whole before the new cut is stored.
QString ElidedTitles::elided(const QFont &font, const QString &text, double width) {
    const auto found = cuts_.find(text);
    if (found != cuts_.end() && found->second.width == width && found->second.font == font) return found->second.text;
    if (cuts_.size() >= kCapacity) cuts_.clear();
    QString cut = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    cuts_.insert_or_assign(text, Cut{font, width, cut});
    return cut;
}

void TitleLines::draw(QPainter &painter, const QRectF &rect, const QString &text) {
    // What the painter's own drawing does differently is left to it: text running right to left
    // from the rect's right edge, a string of several length variants, no pen.
    if (text.isEmpty() || painter.pen().style() == Qt::NoPen) return;
    if (painter.layoutDirection() != Qt::LeftToRight || text.contains(QChar(0x9c))) {
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return;
    }
    const QFont &font = painter.font();
    // The device's DPI is part of the cache key, since the same font shapes differently per
    // device. It is 0 without a device.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    auto found = lines_.find(text);
    if (found == lines_.end() || found->second.font != font || found->second.dpi != dpi) {
        // Only a new text clears a full cache; reshaping an existing key replaces it in place.
        if (found == lines_.end() && lines_.size() >= kCapacity) lines_.clear();
        // One line, as the painter lays it out: breaks and tabs as spaces, no wrapping.
        QString shown = text;
        for (QChar &c : shown)
            if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
        auto layout = std::make_shared<QTextLayout>(shown, font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout->endLayout();
        // The line's height and natural width are kept so later draws can centre and test clipping
        // without asking the layout.
        found = lines_.insert_or_assign(text, Line{font, dpi, layout, line.ascent() + line.descent(), line.naturalTextWidth()})
                    .first;
    }
    const Line &shaped = found->second;
    // Centres the line vertically in the rect.
    const double top = rect.top() + (rect.height() - shaped.height) / 2;
    // The clip and its save and restore are paid only when the shaped line overflows the rect.
    const bool clipped = !rect.contains(QRectF(rect.left(), top, shaped.width, shaped.height));
    if (clipped) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    // The line is drawn as given; callers elide it to the rect's width first.
    shaped.layout->lineAt(0).draw(&painter, QPointF(rect.left(), top));
    if (clipped) painter.restore();
}

SidebarRowDelegate::SidebarRowDelegate(StyleOf style, StateOf state, QObject *parent)
    : QStyledItemDelegate(parent), style_(std::move(style)), state_(std::move(state)) {}

// The opacity multiplies the token's own alpha: an alpha of 0.8 at opacity 0.15 gives 0.12.
QColor SidebarRowDelegate::color(const ThemeColor &token, const Style &style, double opacity) {
    QColor resolved = token.resolved(style.palette);
    if (opacity != 1) resolved.setAlphaF(float(resolved.alphaF() * opacity));
    return resolved;
}

// The pixel size is rounded to whole pixels: 10.6 becomes 11.
QFont SidebarRowDelegate::font(const Style &style, double pixelSize, QFont::Weight weight) {
    QFont f = style.font;
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setWeight(weight);
    return f;
}

// Measured with the same font paintRow uses for the count, so the geometry reserves the width that
// is drawn. It is 0 when the row has no hidden count.
double SidebarRowDelegate::hiddenCountWidth(const TabRow &row, const Style &style) {
    const auto text = row.hiddenCountText();
    if (!text) return 0;
    return QFontMetricsF(font(style, 10, QFont::Medium)).horizontalAdvance(*text);
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    // The view asks for every entry whenever it lays out; spare it the trip through QVariant.
    if (const auto *model = qobject_cast<const SidebarRowModel *>(index.model()); model && index.row() < model->rowCount())
        return QSize(0, model->entry(index.row()).height());
    // Other models, or a row past the end, fall back to the size-hint role.
    return index.data(Qt::SizeHintRole).toSize();
}

void SidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const SidebarRowModel *>(index.model());
    if (!model) return;
    // The state callback supplies per-row opacity, vertical offset, hover and whether to skip the
    // row.
    const State state = state_(index.row());
    // An opaque, unshifted entry is painted without the save and restore.
    if (state.opacity >= 1 && state.offset == 0) {
        paintEntry(*painter, model->entry(index.row()), option.rect, style_(), state);
        return;
    }
    painter->save();
    // Multiplies, so an opacity already set on the painter still applies.
    painter->setOpacity(painter->opacity() * state.opacity);
    paintEntry(*painter, model->entry(index.row()), QRectF(option.rect).translated(0, state.offset), style_(), state);
    painter->restore();
}

void SidebarRowDelegate::paintEntry(QPainter &painter, const SidebarListEntry &entry, const QRectF &rect,
                                    const Style &style, State state) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const SidebarThemeTokens &theme = style.theme;
    if (entry.fill != SidebarListEntry::Fill::none) {
        // The tint leaves out the lead and trail bands and covers the inner padding and the
        // content. Example: lead 4, padTop 4, content 20, padBottom 4 and trail 6 make an entry 38
        // high whose tint starts 4 down and is 28 high.
        const QRectF tint(rect.left(), rect.top() + entry.lead, rect.width(), rect.height() - entry.lead - entry.trail);
        const ThemeColor &token = entry.fill == SidebarListEntry::Fill::pinnedArea ? theme.pinnedArea : theme.groupHeader;
        painter.fillRect(tint, color(token, style));
        // The border is the tint's last pixel row, so it sits inside the fill.
        if (entry.bottomBorder)
            painter.fillRect(QRectF(tint.left(), tint.bottom() - 1, tint.width(), 1), color(theme.border, style));
    }
    // Only the content band is handed to the kind's painter; padding stays blank or tinted.
    const QRectF band(rect.left(), rect.top() + entry.contentTop(), rect.width(), entry.content);
    switch (entry.kind) {
    case SidebarListEntry::Kind::tab:
        if (entry.row && !state.skipRow) paintRow(painter, *entry.row, band, style, state.hovered);
        break;
    case SidebarListEntry::Kind::heading:
        if (entry.heading) paintHeading(painter, *entry.heading, band, style);
        break;
    case SidebarListEntry::Kind::hint: {
        painter.setFont(font(style, 10));
        painter.setPen(color(theme.mutedForeground, style));
        // The hint is inset 8 at the sides and 3 at top and bottom and elided to the band width
        // less those 16.
        painter.drawText(band.adjusted(8, 3, -8, -3), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(painter.font()).elidedText(entry.text, Qt::ElideRight, band.width() - 16));
        break;
    }
    case SidebarListEntry::Kind::message: {
        painter.setFont(font(style, 11));
        painter.setPen(color(theme.mutedForeground, style));
        painter.drawText(band.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, entry.text);
        break;
    }
    }
    painter.restore();
}

void SidebarRowDelegate::paintRow(QPainter &painter, const TabRow &row, const QRectF &band, const Style &style,
                                  bool hovered) {
    const SidebarThemeTokens &theme = style.theme;
    // The geometry is told the hidden count's width so it can make room for the capsule.
    const TabRowGeometry g = row.geometry(band, style.compact, hovered, hiddenCountWidth(row, style));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Draws a one-pixel tree line down the middle of each indent cell.
    for (const QRectF &cell : g.indentCells)
        painter.fillRect(QRectF(cell.center().x() - 0.5, cell.top(), 1, cell.height()), color(theme.treeLine, style));

    const TabRow::Background background = row.background(hovered);
    QColor fill = Qt::transparent;
    switch (background.fill) {
    case TabRow::Fill::selection: fill = color(theme.selection, style, background.opacity); break;
    case TabRow::Fill::active: fill = color(theme.foreground, style, background.opacity); break;
    // Unlike selection and active, the hover fill ignores the background's opacity.
    case TabRow::Fill::hover: fill = color(theme.hover, style); break;
    case TabRow::Fill::clear: break;
    }
    fillRounded(painter, g.background, TabRow::kCornerRadius, fill);

    const FaviconView favicon{row.favicon};
    const QColor muted = color(theme.mutedForeground, style);
    // Compact rows show only the favicon and an optional accent mark, then stop.
    if (style.compact) {
        favicon.paint(painter, g.favicon, muted, *style.symbols);
        if (const auto mark = row.compactMark()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(theme.accent, style));
            painter.drawEllipse(g.compactMark);
            paintSymbol(painter, *style.symbols, *mark, g.compactMark.center(), 6, color(ThemeColor::white(), style));
        }
        painter.restore();
        return;
    }

    if (row.tab().isActive) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(theme.accent, style));
        painter.drawEllipse(g.activeDot);
    }
    // A row whose geometry has a chevron shows it in place of the favicon, turned by the row's
    // rotation.
    if (g.chevron.isEmpty()) favicon.paint(painter, g.favicon, muted, *style.symbols);
    else
        paintSymbol(painter, *style.symbols, QStringLiteral("chevron.right"), g.chevron.center(), 9, muted,
                    row.chevronRotation());

    const QFont titleFont = font(style, 12, row.titleIsEmphasised() ? QFont::Medium : QFont::Normal);
    painter.setFont(titleFont);
    painter.setPen(color(theme.foreground, style, row.titleOpacity()));
    // The shared cache is used when the style provides one; otherwise the title is elided on each
    // paint.
    const QString title = style.titles ? style.titles->elided(titleFont, row.tab().title, g.title.width())
                                       : QFontMetricsF(titleFont).elidedText(row.tab().title, Qt::ElideRight, g.title.width());
    if (style.titleLines) style.titleLines->draw(painter, g.title, title);
    else painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);

    const auto badges = row.badges();
    // Draws only as many badges as both the row and the geometry provide.
    for (std::size_t i = 0; i < badges.size() && i < g.badges.size(); ++i) {
        if (badges[i].kind == TabRowBadge::Kind::groupDot) TabGroupColorDot{badges[i].dotColor, 8}.paint(painter, g.badges[i]);
        else paintSymbol(painter, *style.symbols, badges[i].symbol, g.badges[i].center(), 8, muted);
    }

    if (const auto count = row.hiddenCountText()) {
        const bool accent = row.hiddenCountIsAccent();
        // An accent count sits on the accent colour at 15% alpha; otherwise it uses the surface
        // colour with muted text.
        fillCapsule(painter, g.hiddenCount, accent ? color(theme.accent, style, 0.15) : color(theme.surface, style));
        painter.setFont(font(style, 10, QFont::Medium));
        painter.setPen(accent ? color(theme.accent, style) : muted);
        painter.drawText(g.hiddenCount, Qt::AlignCenter, *count);
    }
    // The close symbol appears only where the geometry gives it a rect.
    if (!g.closeButton.isEmpty())
        paintSymbol(painter, *style.symbols, QStringLiteral("xmark"), g.closeButton.center(), 9, muted);
    painter.restore();
}

void SidebarRowDelegate::paintHeading(QPainter &painter, const SidebarHeading &heading, const QRectF &band,
                                      const Style &style) {
    const SidebarThemeTokens &theme = style.theme;
    const QColor muted = color(theme.mutedForeground, style);
    QFont titleFont = font(style, heading.titleSize, QFont::DemiBold);
    const QFont countFont = font(style, 10, QFont::Medium);
    const QFontMetricsF countMetrics(countFont);
    constexpr double spacing = 4;
    const double symbolSide = 9;

    // Widths of the parts, in order, to centre them in compact form.
    const QRectF inner = band.adjusted(heading.horizontalPadding, 0, -heading.horizontalPadding, 0);
    // needed sums the widths of the parts placed so far plus 4 between each pair. It is used for
    // centring once every part has been added.
    double needed = 0;
    int parts = 0;
    const auto addPart = [&](double width) {
        needed += width + (parts > 0 ? spacing : 0);
        ++parts;
    };
    if (!heading.symbol.isEmpty()) addPart(symbolSide);
    if (heading.dot) addPart(8);
    const double countWidth = heading.count ? countMetrics.horizontalAdvance(*heading.count) : 0;
    const double badgeWidth = heading.badge ? countMetrics.horizontalAdvance(*heading.badge) + 10 : 0;
    // fixed is the width of everything but the title, including the spacing before it. Example: a
    // symbol, a title and a count of width 12 give 9 + 12 + 4 + 4 = 29, so the title gets the
    // inner width less 29.
    const double fixed = needed + (heading.count ? countWidth + spacing : 0) + (heading.badge ? badgeWidth + spacing : 0)
                         + (heading.title.isEmpty() ? 0 : spacing);
    const double available = inner.width() - fixed;
    double titleWidth = heading.title.isEmpty() ? 0 : QFontMetricsF(titleFont).horizontalAdvance(heading.title);
    // A title that does not fit shrinks as far as the heading allows before it is cut.
    const double fitted = heading.fittedTitleSize(titleWidth, available);
    if (fitted < heading.titleSize) {
        titleFont = font(style, fitted, QFont::DemiBold);
        titleWidth = QFontMetricsF(titleFont).horizontalAdvance(heading.title);
    }
    const QFontMetricsF titleMetrics(titleFont);
    // The title never takes more than what is left, and never less than 0.
    titleWidth = std::max(0.0, std::min(titleWidth, available));
    if (!heading.title.isEmpty()) addPart(titleWidth);
    if (heading.count) addPart(countWidth);
    if (heading.badge) addPart(badgeWidth);

    // Centred headings start half the total width left of the middle; others start at the inner
    // left edge.
    double x = heading.centred ? inner.center().x() - needed / 2 : inner.left();
    const double midY = band.center().y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    bool first = true;
    // Returns a part's left edge and moves x past it, with the spacing before every part but the
    // first.
    const auto advance = [&](double width) {
        const double left = x + (first ? 0 : spacing);
        x = left + width;
        first = false;
        return left;
    };
    if (!heading.symbol.isEmpty()) {
        const double left = advance(symbolSide);
        paintSymbol(painter, *style.symbols, heading.symbol, QPointF(left + symbolSide / 2, midY), symbolSide, muted,
                    heading.symbolRotation);
    }
    if (heading.dot) {
        const double left = advance(8);
        TabGroupColorDot{*heading.dot, 8}.paint(painter, QRectF(left, midY - 4, 8, 8));
    }
    if (!heading.title.isEmpty()) {
        const double left = advance(titleWidth);
        painter.setFont(titleFont);
        painter.setPen(muted);
        // The elision width has half a unit of slack over the measured width, so a title clamped
        // to its own width is not cut by rounding.
        painter.drawText(QRectF(left, band.top(), titleWidth, band.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(heading.title, Qt::ElideRight, titleWidth + 0.5));
    }
    if (heading.count) {
        const double left = advance(countWidth);
        painter.setFont(countFont);
        painter.setPen(muted);
        // The count's rect gets one unit to spare so its measured text is not clipped.
        painter.drawText(QRectF(left, band.top(), countWidth + 1, band.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         *heading.count);
    }
    if (heading.badge) {
        const double left = advance(badgeWidth);
        // The badge capsule is 15 high and centred on the band. Its width is the text plus 10,
        // which leaves 5 on each side.
        const QRectF capsule(left, midY - 7.5, badgeWidth, 15);
        fillCapsule(painter, capsule, color(theme.surface, style));
        painter.setFont(countFont);
        painter.setPen(muted);
        painter.drawText(capsule, Qt::AlignCenter, *heading.badge);
    }
    painter.restore();
}

}  // namespace ondrake
