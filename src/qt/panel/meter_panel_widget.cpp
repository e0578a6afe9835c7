/*
 * Keeps a composed picture of the panel and paints it in two layers: a cached image of everything
 * the readings leave alone, and the values drawn over it at each paint. A model change leads to
 * layOut, which rebuilds layout and picture and marks the image stale. A feed change leads to
 * refreshStrips, which composes the next picture, compares it with the current one and repaints
 * just the regions that differ. Between a model's announcement and the layout that follows,
 * layoutStale_ makes feed changes wait.
 */
#include "qt/panel/meter_panel_widget.hpp"

#include <QAction>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QToolButton>
#include <QtMath>
#include <cmath>

#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "qt/platform/change_signal.hpp"
#include "qt/platform/dark_palette.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/platform/qt_values.hpp"

namespace peakwell::ui {
MeterPanelWidget::MeterPanelWidget(MeterModel& model, MeterFeed& feed, const FontCatalog& fonts, QWidget* parent)
    : QWidget(parent),
      model_(model),
      feed_(feed),
      fonts_(fonts),
      painter_(fonts),
      modelChanged_(new ChangeSignal(model.objectWillChange(), this)) {
    // The rounded corners leave pixels unpainted, so Qt must neither assume an opaque widget nor
    // fill the background itself.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setPalette(darkPalette());
    setAutoFillBackground(false);

    connect(modelChanged_, &ChangeSignal::changed, this, &MeterPanelWidget::layOut);
    // Raised at once, while layOut follows on a later turn: until then layout_ may no longer match
    // the model.
    modelWillChange_ = model.objectWillChange().subscribe([this] { layoutStale_ = true; });
    feedChanges_ = feed.changes().sink([this](const Unit&) { refreshStrips(); });
}

MeterPanelWidget::~MeterPanelWidget() = default;

// Returns true just for the call that creates the button, which tells compose to run again with
// the measured size.
bool MeterPanelWidget::makeViewChannelsButton() {
    if (viewChannelsButton_) return false;
    viewChannelsButton_ = new QToolButton(this);
    viewChannelsMenu_ = new QMenu(viewChannelsButton_);
    viewChannelsButton_->setText(QString::fromUtf8(ViewChannelsButton::title));
    viewChannelsButton_->setFont(fonts_.font(ViewChannelsButton::font));
    viewChannelsButton_->setAutoRaise(true);
    viewChannelsButton_->setPopupMode(QToolButton::InstantPopup);
    viewChannelsButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    viewChannelsButton_->setFocusPolicy(Qt::NoFocus);
    // Borderless, like a pop-up menu title; a faint highlight under the pointer.
    viewChannelsButton_->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; padding: 1px 14px 1px 4px; color: rgb(222, 222, 222); }"
        "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 3px; }"
        "QToolButton:hover, QToolButton:pressed { background: rgba(255, 255, 255, 24); border-radius: 4px; }"));
    viewChannelsMenu_->setPalette(darkPalette());
    viewChannelsButton_->setMenu(viewChannelsMenu_);
    // Hidden explicitly, or Qt would show this child together with the panel before it has been
    // given a frame.
    viewChannelsButton_->hide();
    // Measured after text, font and style sheet are set, since they decide the size.
    const QSize natural = viewChannelsButton_->sizeHint();
    options_.viewChannelsButtonSize = {static_cast<double>(natural.width()), static_cast<double>(natural.height())};

    // The toggles show the model's state each time the menu opens.
    connect(viewChannelsMenu_, &QMenu::aboutToShow, this, [this] {
        // Also deletes the actions of the last opening along with their connections.
        viewChannelsMenu_->clear();
        if (!picture_.viewChannelsButton) return;
        for (const auto& toggle : picture_.viewChannelsButton->toggles) {
            QAction* action = viewChannelsMenu_->addAction(QString::fromStdString(toggle.title));
            action->setCheckable(true);
            // Set before connecting, so that showing the state does not write it back to the
            // model.
            action->setChecked(model_.isVisible(toggle.group));
            // Copied because `toggle` lives in picture_, which a feed change can replace while the
            // menu is open.
            const ChannelGroup group = toggle.group;
            connect(action, &QAction::toggled, this, [this, group](bool on) { model_.setVisible(on, group); });
        }
    });
    return true;
}

// Needs layout_ to be set, and leaves picture_ untouched so that the caller can compare old and
// new.
MeterPanelPicture MeterPanelWidget::compose() {
    MeterPanelPicture picture = MeterPanel::compose(model_, *layout_, stacked_, feed_.readings().get(),
                                                    feed_.faderMotionUntil(), panelSize(), options_);
    // The button's natural size is known only once it exists.
    if (picture.viewChannelsButton && makeViewChannelsButton()) {
        picture = MeterPanel::compose(model_, *layout_, stacked_, feed_.readings().get(), feed_.faderMotionUntil(),
                                      panelSize(), options_);
    }
    return picture;
}

Size MeterPanelWidget::panelSize() const { return {static_cast<double>(width()), static_cast<double>(height())}; }

void MeterPanelWidget::layOut() {
    const Size size = panelSize();
    stacked_ = MeterPanel::isStacked(model_, size);
    layout_ = MeterDeckLayout(model_, size, stacked_);
    picture_ = compose();
    // Reporting may notify the model's observers, which lays out once more on
    // the next turn with the same result: the frames are then equal and
    // nothing is reported again.
    layoutStale_ = false;
    // Comes after the flag is cleared: a notification raised in here sets it again, and that must
    // survive until the second layout.
    MeterPanel::reportFrames(model_, picture_);
    placeViewChannelsButton();
    fixedLayerStale_ = true;
    update();
    emit laidOut();
}

void MeterPanelWidget::refreshStrips() {
    if (!layout_) {
        layOut();
        return;
    }
    // The layout that comes next paints the whole panel with these readings.
    if (layoutStale_) return;
    MeterPanelPicture next = compose();
    const PanelRedraw redraw = redrawOf(picture_, next);
    // Only ever raised here; paintFixedLayer lowers it once the image has been redrawn.
    if (redraw.fixedLayerChanged) fixedLayerStale_ = true;
    // Replaced after the comparison but before any painting, because paintRegion draws from
    // picture_.
    picture_ = std::move(next);
    if (redraw.regions.empty()) return;
    // Painted now rather than on a later turn: the frame costs the one turn
    // that brought it. The button, when shown, lies over the panel and is
    // painted by Qt alone.
    const bool buttonShown = viewChannelsButton_ && viewChannelsButton_->isVisible();
    if (redraw.regions.size() == 1 && !redraw.parts.empty() && !buttonShown) {
        const QRect area = enclosingRect(redraw.regions.front());
        changedParts_.clear();
        for (const Rect& part : redraw.parts) changedParts_.push_back(enclosingRect(part));
        // When direct painting declines, control falls through to the ordinary repaint below.
        if (direct_.paint(area, changedParts_,
                          [this](QPainter& painter, const QRegion& dirty) { paintRegion(painter, dirty); })) {
            // No paint event runs on this path, so the signal paintEvent would send is sent here.
            emit painted(QRegion(area));
            emit stripsRefreshed();
            return;
        }
    }
    QRegion changed;
    for (const Rect& region : redraw.regions) changed += enclosingRect(region);
    repaint(changed);
    emit stripsRefreshed();
}

void MeterPanelWidget::placeViewChannelsButton() {
    if (!picture_.viewChannelsButton) {
        if (viewChannelsButton_) viewChannelsButton_->hide();
        return;
    }
    // The button exists here: compose creates it before returning a picture that asks for one.
    viewChannelsButton_->setGeometry(enclosingRect(picture_.viewChannelsButton->frame));
    viewChannelsButton_->show();
}

void MeterPanelWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void MeterPanelWidget::paintEvent(QPaintEvent* event) {
    if (!layout_) layOut();
    QPainter painter(this);
    paintRegion(painter, event->region());
    emit painted(event->region());
}

void MeterPanelWidget::paintRegion(QPainter& painter, const QRegion& dirty) {
    const qreal scale = devicePixelRatioF();
    const QSize pixels(qCeil(width() * scale), qCeil(height() * scale));
    // The ratio is compared as well as the size: 300 × 200 at 1 and 150 × 100 at 2 both need 300 ×
    // 200 pixels, but are drawn at different scales.
    if (fixedLayerStale_ || fixedLayer_.size() != pixels || fixedLayer_.devicePixelRatio() != scale) {
        paintFixedLayer(pixels, scale);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A translucent window's region arrives cleared: the fixed layer is
    // copied in as it is, and the values are drawn over it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : dirty) {
        // The target is in widget coordinates, the source in image pixels: at scale 2, x 10 and
        // width 20 read from x 20 and width 40.
        painter.drawImage(QRectF(rect), fixedLayer_,
                          QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale));
    }
    // Partly covered edges of the values must blend with the fixed layer; in Source mode they
    // would replace it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.paint(painter, picture_, &dirty, MeterStrip::Layer::values);
}

void MeterPanelWidget::paintFixedLayer(QSize pixels, qreal scale) {
    fixedLayer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    fixedLayer_.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory, and the area outside the rounded corners is never
    // drawn.
    fixedLayer_.fill(Qt::transparent);
    QPainter painter(&fixedLayer_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Painted without a dirty region, since later paints may copy from anywhere in the image.
    painter_.paint(painter, picture_, nullptr, MeterStrip::Layer::fixed);
    fixedLayerStale_ = false;
}

}  // namespace peakwell::ui
