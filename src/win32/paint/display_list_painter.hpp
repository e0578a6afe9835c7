#pragma once

#include "win32/paint/gdiplus_api.hpp"

#include <string>
#include <vector>

#include "core/display/draw_command.hpp"
#include "core/display/meter_panel_picture.hpp"

namespace peakwell::win32 {

class GdiplusFonts;

// Replays the core's display lists with GDI+: anti-aliased fills, rounded
// rectangles (circular corners), triangles, clips to rounded rectangles, and
// one-line texts that shrink to their minimum scale and then lose characters
// behind an ellipsis. The graphics' transform maps the drawing's points to
// device pixels (the window's DPI scale).
class DisplayListPainter {
public:
    explicit DisplayListPainter(const GdiplusFonts& fonts) : fonts_(fonts) {}

    // Readies a graphics for painting: anti-aliasing, pixel centres on
    // half-pixels (so rectangles on whole points fill whole pixels), and
    // `scale` device pixels per point.
    static void prepare(Gdiplus::Graphics& graphics, double scale);

    void paint(Gdiplus::Graphics& graphics, const DisplayList& list) const;
    void paint(Gdiplus::Graphics& graphics, const DrawCommand& command) const;
    // The whole panel picture.
    void paint(Gdiplus::Graphics& graphics, const MeterPanelPicture& picture) const;

    // The text as it is drawn for `text` and its font's scale: shrunk as far
    // as allowed, then cut with an ellipsis at its tail or middle until it
    // fits `text.maxWidth`.
    struct FittedText {
        std::wstring string;
        double scale = 1;
    };
    FittedText fit(const DrawText& text) const;

private:
    void drawText(Gdiplus::Graphics& graphics, const DrawText& text) const;

    const GdiplusFonts& fonts_;
    mutable std::vector<Gdiplus::GraphicsState> clips_;
    mutable DisplayList scratch_;
};

}  // namespace peakwell::win32
