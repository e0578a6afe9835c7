#pragma once

// First: see windows_api.hpp.
#include "win32/platform/windows_api.hpp"

#include <functional>
#include <optional>

#include "core/display/meter_deck_layout.hpp"
#include "core/display/meter_panel.hpp"
#include "core/display/meter_panel_picture.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "win32/paint/display_list_painter.hpp"

namespace peakwell {
class MeterFeed;
class MeterModel;
}  // namespace peakwell

namespace peakwell::win32 {

class GdiplusFonts;

// The whole content of the meter window, as the window paints it: the
// picture the core composes for the model, the readings and the size. A
// change of the model or of the size lays the panel out again (and reports
// its control and group frames to the model) and asks for the whole panel
// to be painted; new readings only recompose the strips and ask for what
// changed (a band per bank row at most).
class MeterPanelView {
public:
    // Asks the window to paint a part of the panel again (points), or all
    // of it (nothing).
    using Invalidate = std::function<void(const std::optional<Rect>& part)>;

    MeterPanelView(MainLoop& loop, MeterModel& model, MeterFeed& feed, const GdiplusFonts& fonts,
                   Invalidate invalidate);

    const MeterPanelPicture& picture() const { return picture_; }
    // The panel's size in points; a new size lays it out again.
    void resize(Size size);
    // Paints the picture on a graphics prepared for the window's scale.
    void paint(Gdiplus::Graphics& graphics) const;
    // A click at `point` (panel points): on the "View Channels" button it
    // opens the menu of the groups to show, at `screen` (pixels) over
    // `owner`; false when it landed elsewhere.
    bool click(Point point, POINT screen, HWND owner);

private:
    void layOut();
    void refreshStrips();

    MeterModel& model_;
    MeterFeed& feed_;
    DisplayListPainter painter_;
    Invalidate invalidate_;
    Size size_{};
    std::optional<MeterDeckLayout> layout_;
    bool stacked_ = false;
    MeterPanelPicture picture_;
    Cancellable modelChanged_;
    Cancellable feedChanged_;
};

}  // namespace peakwell::win32
