#pragma once

#include <QWidget>

#include "core/platform/cancellable.hpp"
#include "core/shell/viewer_opacity_control.hpp"

class QLabel;
class QSlider;
class QToolButton;

namespace peakwell::ui {

class FontCatalog;

// The opacity control as a widget: "Viewer Opacity" with the value as a
// percentage in the user's locale, a slider from 30 % to 100 % in whole
// percent that moves the window's opacity while it is dragged, "30%" and a
// borderless "Reset to 100%". One widget serves the tray's submenu and the
// context popover.
class ViewerOpacityWidget final : public QWidget {
    Q_OBJECT

public:
    ViewerOpacityWidget(MeterModel& model, const FontCatalog& fonts, QWidget* parent = nullptr);

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return value_; }
    QToolButton* resetButton() const { return reset_; }

private:
    void showOpacity(double opacity);

    ViewerOpacityControl control_;
    QLabel* value_;
    QSlider* slider_;
    QToolButton* reset_;
    Cancellable changes_;
};

}  // namespace peakwell::ui
