#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/display/meter_panel.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/display_screen.hpp"
#include "core/shell/size_limits.hpp"
#include "reference_canvas.hpp"
#include "qt/platform/font_catalog.hpp"

namespace peakwell::testing {

// The meter panel the program should show, rebuilt in the test process
// from the same settings, the same font measurements and the readings the
// stand-in mixer sends: the model, the window's size limits on the test
// screen and the panel composition for a size, all computed by the
// program's own core. What it should look like is then drawn from that
// geometry with colours the test states itself.
//
// Needs a QGuiApplication (for the fonts).
class ExpectedPanel {
public:
    // A text of the panel, the box it must stay in (panel points) and the
    // colour its glyphs are drawn in.
    struct Text {
        std::string what;
        Rect box;
        Color color;
    };

    ExpectedPanel(const std::function<void(SettingsStore&)>& fillSettings, const DisplayScreen& screen);

    MeterModel& model() { return *model_; }
    // The window's size limits on the screen (the model's stacking threshold follows them).
    const SizeLimits& limits() const { return limits_; }
    // The readings while the stand-in mixer sends fixed levels: channel n
    // at −(n+1), −(n+21) and −(n+41) dBFS on inputs, playbacks and outputs
    // (the peak held at the level), with the faders it answers for submix 1.
    static ReadingsMap mixerReadings();

    // The panel of `size` points with those readings, faders at rest.
    MeterPanelPicture picture(Size size) const;
    // What that picture should look like at `scale` device pixels per
    // point: shapes drawn by the test, texts in their documented colours
    // drawn by the toolkit (the View Channels button is left unchecked).
    ReferenceCanvas reference(const MeterPanelPicture& picture, int scale) const;
    // The kinds of text the picture holds, where each may stand and the
    // colour it is drawn in.
    std::vector<Text> texts(const MeterPanelPicture& picture) const;

    const ui::FontCatalog& fonts() const { return fonts_; }

private:
    Rect textBox(const DrawText& text) const;

    ui::FontCatalog fonts_;
    SettingsStore settings_;
    std::unique_ptr<MeterModel> model_;
    SizeLimits limits_;
};

}  // namespace peakwell::testing
