#pragma once

#include "win32/paint/gdiplus_api.hpp"

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "core/platform/text_metrics.hpp"

namespace peakwell::win32 {

// The program's two font families as GDI+ fonts, and text measured the way
// the painter sets it. Sizes are in the drawing's points, which are pixels at
// 96 DPI: the painter scales the whole drawing to the window's DPI, fonts
// included. The system family is Segoe UI, the monospaced one Consolas; where
// those are missing (Wine without Microsoft's fonts) GDI+'s generic sans-serif
// and monospaced families stand in.
class GdiplusFonts final : public TextMetrics {
public:
    GdiplusFonts();
    ~GdiplusFonts() override;
    GdiplusFonts(const GdiplusFonts&) = delete;
    GdiplusFonts& operator=(const GdiplusFonts&) = delete;

    // The font for `font` at `scale` of its size; kept for the object's life.
    const Gdiplus::Font& font(const TextFont& font, double scale = 1) const;
    // The advance width of a UTF-16 text in `font`, in points.
    double width(const std::wstring& text, const Gdiplus::Font& font) const;
    // The line height of `font`, in points.
    double lineHeight(const Gdiplus::Font& font) const;
    // The format texts are measured and drawn with: no padding around the
    // text, trailing spaces counted, never wrapped.
    const Gdiplus::StringFormat& format() const { return *format_; }

    // TextMetrics
    double width(std::string_view text, const TextFont& font) const override;

private:
    std::unique_ptr<Gdiplus::FontFamily> family(const TextFont& font) const;

    std::unique_ptr<Gdiplus::Bitmap> measuringBitmap_;
    std::unique_ptr<Gdiplus::Graphics> measuring_;
    std::unique_ptr<Gdiplus::StringFormat> format_;
    mutable std::map<std::tuple<int, double, int>, std::unique_ptr<Gdiplus::Font>> fonts_;
};

}  // namespace peakwell::win32
