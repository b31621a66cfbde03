/*
 * Tests the symbol catalog and the SymbolPixmaps cache. Every name in kNamedSymbols must resolve
 * and draw enough pixels, all of them in the requested tint. The catalog table must be sorted and
 * free of duplicates, and each entry must have exactly one source. Unknown names must draw nothing
 * and log why, glyph paths must stay inside their box, painting must be centred in a wide
 * rectangle, and disabled icons must draw fainter. The coverage helper does the pixel counting,
 * and the last test paints every entry onto a grid saved as a screenshot.
 */
#include "SidebarTestSupport.h"

#include "Ondrake/Sidebar/SymbolCatalog.h"

#include "Log.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

using namespace ondrake;
using namespace ondrake::test;

namespace {

// Every symbol the sidebar, settings, messages and immersive bar name.
const char *const kNamedSymbols[] = {
    "arrow.down.circle", "arrow.up.left.and.down.right.and.arrow.up.right.and.down.left",
    "book.fill", "checkmark", "chevron.left", "chevron.right", "clock", "command", "ellipsis",
    "exclamationmark.circle.fill", "exclamationmark.triangle", "exclamationmark.triangle.fill", "flag",
    "folder", "gearshape.2", "globe", "list.bullet.indent", "lock.fill", "lock.shield", "magnifyingglass",
    "moon.zzz.fill", "paintbrush", "pin.fill", "plus", "plus.circle", "rectangle.on.rectangle", "safari",
    "sidebar.left", "speaker.slash.fill", "xmark", "xmark.circle.fill",
};

// Pixels that are at least half covered, and whether all of them carry the tint.
struct Coverage {
    int covered = 0;
    bool allTinted = true;
};

// Counts pixels with alpha of 100 or more and checks each one against the tint with a tolerance of
// 4, as colorNear measures it.
Coverage coverage(const QImage &image, const QColor &tint) {
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Fainter edge pixels, whose colour mixes with transparency, are neither counted nor
            // checked against the tint.
            if (pixel.alpha() < 100) continue;
            ++result.covered;
            // One off-tint pixel is enough to clear allTinted. An empty image leaves covered at 0
            // with allTinted still true, which is why callers also check covered.
            if (!colorNear(pixel, tint, 4)) result.allTinted = false;
        }
    }
    return result;
}

TEST(SymbolCatalog, DrawsEveryNamedSymbolInTheTintColour) {
    const QColor tint(200, 40, 30);
    SymbolPixmaps kept;
    for (const char *symbol : kNamedSymbols) {
        const QString name = QString::fromLatin1(symbol);
        ASSERT_NE(SymbolCatalog::find(name), nullptr) << symbol;
        EXPECT_TRUE(SymbolCatalog::canDraw(name)) << symbol;
        // Kept in another colour first: the image kept for one colour is never another's.
        kept.pixmap(name, QSize(16, 16), Qt::black);
        const QImage image = kept.pixmap(name, QSize(16, 16), tint).toImage();
        ASSERT_FALSE(image.isNull()) << symbol;
        // Converting to ARGB32 gives pixelColor one known format whatever format the pixmap holds.
        const Coverage c = coverage(image.convertToFormat(QImage::Format_ARGB32), tint);
        // At least 6 of the 256 pixels of a 16 by 16 image must be covered, so a symbol that draws
        // almost nothing fails.
        EXPECT_GE(c.covered, 6) << symbol;
        EXPECT_TRUE(c.allTinted) << symbol;
    }
    // Together with the find check for each name, equal counts mean the table holds no entry
    // beyond the named list.
    EXPECT_EQ(SymbolCatalog::entries().size(), std::size(kNamedSymbols));
}

TEST(SymbolCatalog, TableIsSortedWithoutDuplicatesAndEachEntryHasOneSource) {
    const auto entries = SymbolCatalog::entries();
    // Order is strcmp byte order, so "plus" sorts before "plus.circle".
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return std::strcmp(a.symbol, b.symbol) < 0;
    }));
    EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end(),
                                 [](const auto &a, const auto &b) { return std::strcmp(a.symbol, b.symbol) == 0; }),
              entries.end());
    // Exactly one of two things holds: the entry has a theme icon, or its glyph is not none.
    for (const auto &entry : entries) EXPECT_NE(entry.themeIcon == nullptr, entry.glyph == SymbolCatalog::Glyph::none) << entry.symbol;
}

TEST(SymbolCatalog, AnUnknownSymbolDrawsNothingAndSaysSo) {
    LogCapture log;
    // The table has "globe", so this checks that lookup is case-sensitive.
    EXPECT_EQ(SymbolCatalog::find(u"Globe"), nullptr);
    EXPECT_FALSE(SymbolCatalog::canDraw(u"star.fill"));
    EXPECT_TRUE(SymbolCatalog::pixmap(u"star.fill", QSize(16, 16), Qt::black).isNull());
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A fresh cache paints onto a transparent image, which must stay empty while the log records
    // the missing name.
    SymbolPixmaps().paint(painter, u"star.fill", QRectF(0, 0, 16, 16), Qt::black);
    painter.end();
    EXPECT_EQ(coverage(image, Qt::black).covered, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("No image for the symbol star.fill")));
}

TEST(SymbolCatalog, GlyphsStayInsideTheirBox) {
    // The box is offset from the origin, so a path built at (0, 0) instead of at the box would
    // fall outside it.
    const QRectF box(3, 5, 12, 12);
    for (const auto &entry : SymbolCatalog::entries()) {
        if (entry.glyph == SymbolCatalog::Glyph::none) continue;
        const QRectF bounds = SymbolCatalog::glyphPath(entry.glyph, box).boundingRect();
        EXPECT_FALSE(bounds.isEmpty()) << entry.symbol;
        // The 0.01 margin allows for rounding in the path's bounding rectangle.
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(bounds)) << entry.symbol;
    }
}

TEST(SymbolCatalog, PaintsCentredInAWideBox) {
    QImage image(40, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SymbolPixmaps symbols;
    // Both symbols share one rectangle. A 16 pixel square centred in 40 pixels spans columns 12 to
    // 27, since (40 - 16) / 2 = 12 and 12 + 16 - 1 = 27.
    symbols.paint(painter, u"plus", QRectF(0, 0, 40, 16), Qt::black);
    symbols.paint(painter, u"globe", QRectF(0, 0, 40, 16), Qt::black);
    painter.end();
    // Left starts past the right edge and right starts at -1, so the first drawn pixel sets both.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GE(left, 12);
    EXPECT_LE(right, 27);
}

TEST(SymbolCatalog, IconsDrawFainterWhenDisabled) {
    const QIcon icon = SymbolCatalog::icon(u"magnifyingglass", Qt::black);
    auto strongest = [](const QImage &image) {
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) alpha = std::max(alpha, image.pixelColor(x, y).alpha());
        return alpha;
    };
    const int normal = strongest(icon.pixmap(QSize(16, 16)).toImage());
    const int disabled = strongest(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage());
    EXPECT_GT(normal, 200);
    // The disabled peak must fall below half the normal one; for example, a normal 255 allows at
    // most 127.
    EXPECT_LT(disabled, normal / 2);
}

TEST(SymbolCatalog, SheetOfAllSymbols) {
    const int cell = 28;
    const auto entries = SymbolCatalog::entries();
    SymbolPixmaps symbols;
    // There are as many rows as needed for eight cells each: 31 entries give (31 + 7) / 8 = 3
    // rows, a 224 by 84 sheet.
    PaintHost sheet(QSize(cell * 8, cell * int((entries.size() + 7) / 8)), Qt::white, [&](QPainter &p, const QRect &) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Each 16 pixel box sits 6 pixels into its 28 pixel cell; entry 9 lands at (34, 34).
            const QRectF box(double(i % 8) * cell + 6, double(i / 8) * cell + 6, 16, 16);
            symbols.paint(p, QString::fromLatin1(entries[i].symbol), box, QColor(60, 60, 67));
        }
    });
    // Saved to be looked at by eye; this test asserts nothing.
    saveScreenshot(sheet.grab().toImage(), QStringLiteral("symbols"));
}

}  // namespace
