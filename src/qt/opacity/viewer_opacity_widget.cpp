/*
 * Lays out the opacity control, a title with the current percentage, a slider, and a footer with
 * the minimum and a reset button, and keeps it in step with the model. User input goes only to
 * control_; the text and the slider are updated from its change stream through showOpacity(). That
 * way a drag, a reset and a change made elsewhere take the same path back to the display.
 */
#include "qt/opacity/viewer_opacity_widget.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/shell/menu_bar_menu.hpp"
#include "qt/platform/focus_ring_style.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/platform/percent_text.hpp"

namespace peakwell::ui {

ViewerOpacityWidget::ViewerOpacityWidget(MeterModel& model, const FontCatalog& fonts, QWidget* parent)
    : QWidget(parent),
      control_(model),
      value_(new QLabel(this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      reset_(new QToolButton(this)) {
    // The size is fixed, so the layout cannot grow the widget: a larger font or another row needs
    // a larger opacityControlSize.
    const Size size = MenuBarMenu::opacityControlSize;
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));

    auto* column = new QVBoxLayout(this);
    const int padding = static_cast<int>(ViewerOpacityControl::padding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(static_cast<int>(ViewerOpacityControl::spacing));

    auto* titleRow = new QHBoxLayout();
    auto* title = new QLabel(QString::fromUtf8(ViewerOpacityControl::title), this);
    title->setFont(fonts.font(ViewerOpacityControl::titleFont));
    QFont valueFont = fonts.font(ViewerOpacityControl::titleFont);
    // Digits of equal width, so the text does not jitter while dragging.
    valueFont.setStyleHint(QFont::TypeWriter);
    // Only the family is taken from the monospaced font; its size of 11 is dropped and the title's
    // size stays.
    valueFont.setFamily(fonts.font(TextFont::monospaced(11)).family());
    value_->setFont(valueFont);
    value_->setObjectName(QStringLiteral("opacityValue"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(value_);
    column->addLayout(titleRow);

    slider_->setObjectName(QStringLiteral("opacitySlider"));
    slider_->setRange(ViewerOpacityControl::sliderMinimum, ViewerOpacityControl::sliderMaximum);
    slider_->setSingleStep(ViewerOpacityControl::sliderStep);
    slider_->setPageStep(10);
    slider_->setAccessibleName(QString::fromUtf8(ViewerOpacityControl::title));
    column->addWidget(slider_);

    auto* footer = new QHBoxLayout();
    auto* minimum = new QLabel(QString::fromUtf8(ViewerOpacityControl::minimumLabel), this);
    minimum->setFont(fonts.font(ViewerOpacityControl::footerFont));
    minimum->setForegroundRole(QPalette::PlaceholderText);
    reset_->setText(QString::fromUtf8(ViewerOpacityControl::resetTitle));
    reset_->setObjectName(QStringLiteral("opacityReset"));
    reset_->setFont(fonts.font(ViewerOpacityControl::footerFont));
    reset_->setAutoRaise(true);
    footer->addWidget(minimum);
    footer->addStretch(1);
    footer->addWidget(reset_);
    column->addLayout(footer);
    // Assistive technology reads the children in their order: put it
    // top to bottom as they show (the title before its value, the "30%"
    // before the reset button).
    title->lower();
    // reset_ was created in the initializer list, before this label, and would otherwise be read
    // first.
    minimum->stackUnder(reset_);

    // A focus ring a keyboard user can see on the dark menus and popover.
    auto* focusStyle = new FocusRingStyle();
    // setStyle() does not take ownership, so the widget owns the one style that both controls
    // share.
    focusStyle->setParent(this);
    slider_->setStyle(focusStyle);
    reset_->setStyle(focusStyle);

    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // showOpacity() moving the slider also ends up here. Skipping an equal position keeps the
        // slider's whole number from being written back over the opacity it was derived from.
        if (position != control_.sliderPosition()) control_.setSliderPosition(position);
    });
    connect(reset_, &QToolButton::clicked, this, [this] { control_.reset(); });
    changes_ = control_.changes().sink([this](const double& opacity) { showOpacity(opacity); });
}

void ViewerOpacityWidget::showOpacity(double opacity) {
    const QString text = percentText(opacity);
    value_->setText(text);
    // The slider itself reports only its number, so the percentage is given as its description.
    slider_->setAccessibleDescription(text);
    const int position = ViewerOpacityControl::position(opacity);
    // During a drag the slider is already in place and is left alone; after a reset it moves here.
    if (slider_->value() != position) slider_->setValue(position);
}

}  // namespace peakwell::ui
