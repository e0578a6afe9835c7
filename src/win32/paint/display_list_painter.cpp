/*
 * Draws display lists command by command with GDI+, in list order, so later commands cover earlier
 * ones. Each clip pushed saves the graphics' state on a stack, and popping it restores that state.
 * Texts are measured and fitted first, then placed by their fitted size. The clip stack and the
 * scratch list change even in const calls, so one painter must not paint from two threads at once.
 * Call prepare() on a graphics first: the painting code sets no scale or quality itself.
 */
#include "win32/paint/display_list_painter.hpp"

#include <algorithm>
#include <cmath>

#include "core/platform/windows/windows_text.hpp"
#include "win32/paint/gdiplus_fonts.hpp"
#include "win32/paint/gdiplus_values.hpp"

namespace peakwell::win32 {
namespace {

using Gdiplus::REAL;

constexpr wchar_t ellipsis = L'\u2026';

// A rounded rectangle's outline; circular corners of at most half the
// shorter side.
void addRoundedRect(Gdiplus::GraphicsPath& path, const Rect& rect, double radius) {
    // A 40 by 20 rectangle with radius 15 gets 10, which makes its short sides half circles.
    const double r = std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2);
    if (r <= 0) {
        path.AddRectangle(gdiplusRect(rect));
        return;
    }
    const auto d = static_cast<REAL>(2 * r);
    const auto left = static_cast<REAL>(rect.minX());
    const auto top = static_cast<REAL>(rect.minY());
    // AddArc takes the box around the whole corner circle, so the right and bottom boxes start one
    // diameter inside the edge: for a right edge at 40 and radius 10, at 20.
    const auto right = static_cast<REAL>(rect.maxX()) - d;
    const auto bottom = static_cast<REAL>(rect.maxY()) - d;
    // Angles run clockwise from the right, so the four arcs follow the outline from the left edge
    // round. GDI+ joins each arc to the next with a straight line, which draws the sides.
    path.AddArc(left, top, d, d, 180, 90);
    path.AddArc(right, top, d, d, 270, 90);
    path.AddArc(right, bottom, d, d, 0, 90);
    path.AddArc(left, bottom, d, d, 90, 90);
    path.CloseFigure();
}

// `text` with `kept` of its characters left and an ellipsis where the rest was.
std::wstring shortened(const std::wstring& text, std::size_t kept, TextTruncation truncation) {
    if (truncation == TextTruncation::tail) return text.substr(0, kept) + ellipsis;
    // An odd count gives the extra character to the head: 5 kept of "abcdefgh" leaves "abc…gh".
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    return text.substr(0, head) + ellipsis + text.substr(text.size() - tail);
}

}  // namespace

void DisplayListPainter::prepare(Gdiplus::Graphics& graphics, double scale) {
    graphics.SetPageUnit(Gdiplus::UnitPixel);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Grey-scale anti-aliasing: ClearType's coloured fringes need an opaque
    // background, and the window is layered over whatever lies behind it.
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    // Without the reset, preparing the same graphics twice would multiply the scales.
    graphics.ResetTransform();
    graphics.ScaleTransform(static_cast<REAL>(scale), static_cast<REAL>(scale));
}

void DisplayListPainter::paint(Gdiplus::Graphics& graphics, const DisplayList& list) const {
    for (const auto& command : list) paint(graphics, command);
    // Clips left open by a list are closed with it.
    while (!clips_.empty()) {
        graphics.Restore(clips_.back());
        clips_.pop_back();
    }
}

void DisplayListPainter::paint(Gdiplus::Graphics& graphics, const MeterPanelPicture& picture) const {
    // Emptied first, or the commands of the picture painted before would be drawn again.
    scratch_.clear();
    picture.appendDisplayList(scratch_);
    paint(graphics, scratch_);
}

// A command type without a branch here compiles and draws nothing, so a new one needs its branch
// added. Painted singly, a PushClip stays in force over later calls until its PopClip, or until a
// whole list has been painted.
void DisplayListPainter::paint(Gdiplus::Graphics& graphics, const DrawCommand& command) const {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, FillRect>) {
                const Gdiplus::SolidBrush brush(gdiplusColor(c.color));
                graphics.FillRectangle(&brush, gdiplusRect(c.rect));
            } else if constexpr (std::is_same_v<T, FillRoundedRect>) {
                const Gdiplus::SolidBrush brush(gdiplusColor(c.color));
                Gdiplus::GraphicsPath path;
                addRoundedRect(path, c.rect, c.cornerRadius);
                graphics.FillPath(&brush, &path);
            } else if constexpr (std::is_same_v<T, FillTriangle>) {
                const Gdiplus::SolidBrush brush(gdiplusColor(c.color));
                Gdiplus::PointF points[3];
                for (std::size_t i = 0; i < 3; ++i) {
                    points[i] = {static_cast<REAL>(c.points[i].x), static_cast<REAL>(c.points[i].y)};
                }
                graphics.FillPolygon(&brush, points, 3);
            } else if constexpr (std::is_same_v<T, DrawText>) {
                drawText(graphics, c);
            } else if constexpr (std::is_same_v<T, PushClip>) {
                clips_.push_back(graphics.Save());
                Gdiplus::GraphicsPath path;
                addRoundedRect(path, c.rect, c.cornerRadius);
                // Intersecting means an inner clip can only narrow the outer one: 50 to 150 inside
                // 0 to 100 leaves 50 to 100.
                graphics.SetClip(&path, Gdiplus::CombineModeIntersect);
            } else if constexpr (std::is_same_v<T, PopClip>) {
                // A PopClip with no clip open is ignored.
                if (clips_.empty()) return;
                graphics.Restore(clips_.back());
                clips_.pop_back();
            }
        },
        command);
}

// Tries three steps in turn: full size, shrunk, then shrunk and cut. A text 100 wide with room for
// 80 is drawn at scale 0.8 if its minimum is 0.5; with a minimum of 0.9 it stops there, is still
// too wide, and loses characters.
DisplayListPainter::FittedText DisplayListPainter::fit(const DrawText& text) const {
    FittedText fitted{windows_text::wide(text.text), 1};
    const double width = fonts_.width(fitted.string, fonts_.font(text.font));
    // Written as a negation so that a maxWidth that is not a number also leaves the text whole.
    if (!(width > text.maxWidth) || width <= 0) return fitted;
    // The inner minimum keeps the lower bound at or below 1, as std::clamp needs its bounds in
    // order.
    fitted.scale = std::clamp(text.maxWidth / width, std::min(text.minimumScaleFactor, 1.0), 1.0);
    const Gdiplus::Font& font = fonts_.font(text.font, fitted.scale);
    if (fonts_.width(fitted.string, font) <= text.maxWidth) return fitted;
    // The most characters that fit beside the ellipsis (a halving search:
    // widths grow with the characters kept).
    const std::wstring whole = fitted.string;
    // `fits` is 0 or a count that was measured to fit, and `tooMany` one that does not. If 5 of 8
    // characters fit, the search tries 4, 6 and 5, then stops at 5 and 6. Zero is never measured:
    // when nothing else fits, the ellipsis stands alone.
    std::size_t fits = 0;
    std::size_t tooMany = whole.size();
    while (tooMany - fits > 1) {
        const std::size_t middle = (fits + tooMany) / 2;
        if (fonts_.width(shortened(whole, middle, text.truncation), font) <= text.maxWidth) {
            fits = middle;
        } else {
            tooMany = middle;
        }
    }
    fitted.string = shortened(whole, fits, text.truncation);
    return fitted;
}

void DisplayListPainter::drawText(Gdiplus::Graphics& graphics, const DrawText& text) const {
    if (text.text.empty()) return;
    const FittedText fitted = fit(text);
    // The same scale that fit() measured with; another would make the drawn width differ from the
    // fitted one.
    const Gdiplus::Font& font = fonts_.font(text.font, fitted.scale);
    const double width = fonts_.width(fitted.string, font);
    const double height = fonts_.lineHeight(font);
    // The anchor is applied to the fitted size, so a shortened text still sits properly at its
    // position. DrawString then takes the top-left corner.
    const Point origin = textBoxOrigin(text.position, text.anchor, {width, height});
    const Gdiplus::SolidBrush brush(gdiplusColor(text.color));
    graphics.DrawString(fitted.string.c_str(), static_cast<INT>(fitted.string.size()), &font,
                        Gdiplus::PointF(static_cast<REAL>(origin.x), static_cast<REAL>(origin.y)), &fonts_.format(),
                        &brush);
}

}  // namespace peakwell::win32
