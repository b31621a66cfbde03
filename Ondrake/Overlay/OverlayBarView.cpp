/*
 * Paints the immersive bar from its model and places its child widgets: a breadcrumb row holding
 * one crumb view per crumb, the command and menu buttons, a seam shading and the calibration
 * outline. A breadcrumb change rebuilds the crumb views; title, calibration and summary changes
 * only relayout, which takes every frame from OverlayBarLayout. A palette change pushes the light
 * or dark token set to the seam and the crumbs. Painting fills the background, draws the
 * calibration summary, the title or the crumb separators, and ends with a bottom hairline.
 */
#include "Overlay/OverlayBarView.h"

#include "Overlay/BreadcrumbCrumbView.h"
#include "Overlay/OverlayBarButton.h"

#include "Ondrake/Sidebar/SeamShading.h"
#include "Ondrake/Sidebar/SymbolCatalog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace ondrake {

// Drawn over everything else while calibrating, so the bar's extent is plain to see.
class OverlayBarView::Outline final : public QWidget {
public:
    explicit Outline(OverlayBarView *bar) : QWidget(bar), bar_(bar) {
        // Clicks pass through the outline to the crumbs and buttons below, and no background is
        // filled, so only its stroke covers the bar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QPen pen(bar_->theme().accent.resolved(palette()), outlineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        // The pen is centred on the rectangle's edge: with a width of 2, insetting by 1 on each
        // side keeps the whole stroke inside the widget.
        const double inset = outlineWidth / 2;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    OverlayBarView *bar_;
};

QString OverlayBarView::commandPaletteHelp() {
    return QStringLiteral("Command palette (%1)").arg(OverlayBarLayout::commandCaption());
}

OverlayBarView::OverlayBarView(OverlayBarModel &model, UserDefaults *defaults, QWidget *parent)
    : QWidget(parent), model_(model) {
    setAccessibleName(tr("Tab bar overlay"));
    breadcrumbRow_ = new QWidget(this);
    breadcrumbRow_->setAccessibleName(tr("Breadcrumb"));
    // The closures capture this view, so every click is handed back to the model through it.
    commandButton_ = new OverlayBarButton({.caption = OverlayBarLayout::commandCaption()}, commandPaletteHelp(),
                                          [this] { model_.onCommandPalette(); }, this);
    menuButton_ = new OverlayBarButton({.symbol = OverlayBarLayout::menuSymbol}, menuHelp, [this] { model_.onMenu(); }, this);
    // The seam starts with the current set's colour; applyTheme replaces it when the palette
    // changes.
    seam_ = new SeamShading(SeamShading::Side::leading, theme().seam, false, defaults, this);
    outline_ = new Outline(this);

    connect(&model_, &OverlayBarModel::titleChanged, this, [this] { relayout(); });
    connect(&model_, &OverlayBarModel::breadcrumbChanged, this, [this] { rebuildCrumbs(); });
    connect(&model_, &OverlayBarModel::calibratingChanged, this, [this] { relayout(); });
    connect(&model_, &OverlayBarModel::calibrationSummaryChanged, this, [this] { relayout(); });
    // Builds the first crumbs, and through relayout places everything else too.
    rebuildCrumbs();
}

OverlayBarView::~OverlayBarView() = default;

const SidebarThemeTokens &OverlayBarView::tokens(ColorScheme scheme) {
    // Any scheme other than dark gets the light set.
    return scheme == ColorScheme::dark ? SidebarThemeTokens::dark() : SidebarThemeTokens::light();
}

double OverlayBarView::hairlineHeight(std::optional<double> mainScreenScale) {
    // A scale of 2 gives 0.5 and a scale of 1 gives 1; a missing or non-positive scale gives half
    // a point.
    return mainScreenScale && *mainScreenScale > 0 ? 1.0 / *mainScreenScale : 0.5;
}

QColor OverlayBarView::backgroundColor() const {
    const auto &set = theme();
    // The dark set has no background of its own: the window's colour stands in.
    return set.background ? set.background->resolved(palette()) : palette().color(QPalette::Window);
}

OverlayBarLayout OverlayBarView::currentLayout() const {
    // Built anew from the current size and model state on each call; relayout and paintEvent each
    // compute their own copy.
    return OverlayBarLayout::make({.size = QSizeF(size()),
                                   .isCalibrating = model_.isCalibrating(),
                                   .crumbs = model_.breadcrumb().crumbs,
                                   .title = model_.title(),
                                   .calibrationSummary = model_.calibrationSummary()});
}

void OverlayBarView::rebuildCrumbs() {
    // A crumb may be the one whose click changed the breadcrumb: let it finish its click first.
    for (auto *crumb : crumbs_) {
        // Hidden at once so it vanishes now, but deleted only later, once its click handler has
        // returned.
        crumb->hide();
        crumb->deleteLater();
    }
    crumbs_.clear();
    for (const auto &crumb : model_.breadcrumb().crumbs) {
        // Crumb views are children of the row, so their geometry is relative to the row, not the
        // bar.
        auto *view = new BreadcrumbCrumbView(crumb, theme(), [this](const QString &id) { model_.onActivateCrumb(id); },
                                             breadcrumbRow_);
        crumbs_.push_back(view);
    }
    relayout();
}

void OverlayBarView::relayout() {
    const auto layout = currentLayout();
    const bool calibrating = model_.isCalibrating();
    breadcrumbRow_->setVisible(!calibrating && !crumbs_.empty());
    breadcrumbRow_->setGeometry(layout.breadcrumbRow.toAlignedRect());
    // Crumb views past the layout's slots get no geometry and no show call here.
    for (std::size_t i = 0; i < crumbs_.size() && i < layout.crumbs.size(); ++i) {
        // Layout frames are in bar coordinates: a row at (12, 4) and a crumb frame at (40, 4) give
        // the crumb (28, 0) within the row.
        crumbs_[i]->setGeometry(layout.crumbs[i].frame.translated(-layout.breadcrumbRow.topLeft()).toAlignedRect());
        crumbs_[i]->show();
    }
    commandButton_->setVisible(!calibrating);
    menuButton_->setVisible(!calibrating);
    // Only moved, since each button fixed its own size; without a frame from the layout, it keeps
    // its last position.
    if (layout.commandButton) commandButton_->move(layout.commandButton->topLeft().toPoint());
    if (layout.menuButton) menuButton_->move(layout.menuButton->topLeft().toPoint());
    seam_->setGeometry(rect());
    // Seam and outline cover the whole bar and are raised on every relayout so they stay above the
    // crumbs and buttons; the outline is raised last and ends on top.
    seam_->raise();
    outline_->setGeometry(rect());
    outline_->setVisible(calibrating);
    outline_->raise();
    update();
}

void OverlayBarView::applyTheme() {
    const auto &set = theme();
    seam_->setColor(set.seam);
    // Crumbs made later take theme() when built; existing ones need the new set pushed.
    for (auto *crumb : crumbs_) crumb->setTheme(set);
    update();
}

void OverlayBarView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void OverlayBarView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // An appearance switch arrives as a palette change, and theme() reads the scheme from the
    // palette.
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

void OverlayBarView::paintEvent(QPaintEvent *) {
    const auto &set = theme();
    const auto layout = currentLayout();
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    if (model_.isCalibrating()) {
        // The calibrating layout is expected to supply both the symbol and summary frames, which
        // are dereferenced here unchecked.
        symbols_.paint(painter, OverlayBarLayout::calibrationSymbol, *layout.symbol, set.accent.resolved(palette()));
        painter.setFont(OverlayBarLayout::summaryFont());
        painter.setPen(set.foreground.resolved(palette()));
        painter.drawText(*layout.summary, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.summaryText);
    } else if (layout.title) {
        painter.setFont(OverlayBarLayout::titleFont());
        painter.setPen(set.foreground.resolved(palette()));
        painter.drawText(*layout.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.titleText);
    } else {
        painter.save();
        // Separators are clipped to the row so that none spills over the buttons.
        painter.setClipRect(layout.breadcrumbRow);
        painter.setFont(OverlayBarLayout::separatorFont());
        painter.setPen(set.mutedForeground.resolved(palette()));
        for (const auto &slot : layout.crumbs)
            if (slot.separator)
                painter.drawText(*slot.separator, Qt::AlignCenter | Qt::TextSingleLine, OverlayBarLayout::separator);
        painter.restore();
    }

    const auto *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the hairline falls back to half a point.
    const double line = hairlineHeight(screen ? std::optional(screen->devicePixelRatio()) : std::nullopt);
    // With antialiasing off, the fractional-height line fills whole device pixels instead of being
    // blended.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, height() - line, width(), line), set.border.resolved(palette()));
}

}  // namespace ondrake
