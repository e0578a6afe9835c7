#pragma once

#include <vector>

#include "core/meters/meter_model.hpp"
#include "core/platform/geometry.hpp"
#include "core/platform/stream.hpp"
#include "core/platform/text_metrics.hpp"

namespace peakwell {

// The small control that sets how opaque the meter window is: a title line
// with the current percentage, a slider from 30 % to 100 % in whole percent,
// and "Reset to 100%". The same control sits in the menu-bar menu's
// "Viewer Opacity" submenu and on the opacity page of the context popover.
// Every slider movement goes straight to the model, so the window follows
// the slider while it is dragged.
//
// The slider works in whole percent; the toolkit writes the percentage text
// in the user's locale from opacity(). Main thread only; the model must
// outlive the control.
class ViewerOpacityControl {
public:
    static constexpr const char* title = "Viewer Opacity";
    static constexpr const char* minimumLabel = "30%";
    static constexpr const char* resetTitle = "Reset to 100%";

    // Slider positions in percent.
    static constexpr int sliderMinimum = 30;
    static constexpr int sliderMaximum = 100;
    static constexpr int sliderStep = 1;
    static constexpr double resetOpacity = 1.0;

    // Layout (points): a column with this spacing and padding on every side.
    static constexpr double spacing = 10;
    static constexpr double padding = 10;
    static constexpr TextFont titleFont = TextFont::system(11, FontWeight::medium);
    static constexpr TextFont footerFont = TextFont::system(10);

    explicit ViewerOpacityControl(MeterModel& model) : model_(model) {}

    // The opacity shown, 0.3 … 1 (1 is 100 %).
    double opacity() const { return model_.viewerOpacity(); }
    // The slider's position for the opacity: whole percent, 30 … 100.
    int sliderPosition() const;
    // The user moved the slider: the opacity becomes position / 100, the
    // position first kept within 30 … 100.
    void setSliderPosition(int position);
    // "Reset to 100%": fully opaque.
    void reset() { model_.setViewerOpacity(resetOpacity); }

    // The opacity in effect now and after each change; the control redraws on each.
    Stream<double> changes() const { return model_.appliedViewerOpacity().stream(); }

    // The slider position for an opacity.
    static int position(double opacity);

    // Where a menu cannot hold the slider (a tray menu the desktop draws
    // from rows sent over D-Bus), the control is offered as one checkable
    // row per step: 30 % to 100 % in steps of 10, the row of the current
    // position checked, choosing a row moves the slider there.
    static constexpr int rowStep = 10;
    static std::vector<int> rowPositions();
    bool isRowChecked(int rowPosition) const { return sliderPosition() == rowPosition; }
    void chooseRow(int rowPosition) { setSliderPosition(rowPosition); }

private:
    MeterModel& model_;
};

}  // namespace peakwell
