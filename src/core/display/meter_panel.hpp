#pragma once

#include "core/display/meter_panel_picture.hpp"
#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/meters/meter_reading.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

// What the toolkit tells the panel about its own controls.
struct MeterPanelOptions {
    // The natural size of the "View Channels" button; the toolkit passes its
    // button's own size. The default fits the title in the system font of
    // size 10 with its pop-up indicator.
    Size viewChannelsButtonSize{92, 16};
};

// The content of the meter window: a dark rounded panel showing the visible
// groups side by side (groups next to each other, channels wrapping onto
// further banks below) or stacked (each group on its own block), or, with
// no group visible, a "View Channels" button that brings groups back.
//
// Composition is a pure function of the model, the readings, the fader
// motion and the panel size; the panel keeps no state of its own. It also
// produces the control and group frames the model keeps for the window and
// the context menu.
class MeterPanel {
public:
    static constexpr double verticalPadding = MeterModel::panelPadding;
    static constexpr double deviceNameFontSize = 10;
    static constexpr double deviceNameMinimumScale = 0.7;
    static constexpr double headingFontSize = 8.5;
    static constexpr double dividerWidth = 2;
    static constexpr double dividerInset = 2;
    static constexpr double scaleLabelInset = 6;

    using Options = MeterPanelOptions;

    // Stacked when the panel is at least `stackedHeightThreshold` high.
    static bool isStacked(const MeterModel& model, Size size);

    // The whole picture for a panel of `size`, with the current layout.
    static MeterPanelPicture compose(const MeterModel& model, const ReadingsMap& readings,
                                     const MeterFeed::MotionMap& faderMotion, Size size, const Options& options);
    static MeterPanelPicture compose(const MeterModel& model, const ReadingsMap& readings,
                                     const MeterFeed::MotionMap& faderMotion, Size size) {
        return compose(model, readings, faderMotion, size, Options{});
    }
    static MeterPanelPicture compose(const MeterModel& model, const MeterFeed& feed, Size size,
                                     const Options& options = Options{}) {
        return compose(model, feed.readings().get(), feed.faderMotionUntil(), size, options);
    }

    // The same with a layout computed before for this model and size (new
    // readings do not change the layout).
    static MeterPanelPicture compose(const MeterModel& model, const MeterDeckLayout& layout, bool stacked,
                                     const ReadingsMap& readings, const MeterFeed::MotionMap& faderMotion, Size size,
                                     const Options& options);

    // Hands the picture's control and group frames to the model, each only
    // when it differs from what the model holds. Answers whether anything was
    // assigned.
    static bool reportFrames(MeterModel& model, const MeterPanelPicture& picture);
};

}  // namespace peakwell
