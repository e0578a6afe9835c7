#pragma once

#include "win32/paint/gdiplus_api.hpp"

#include <memory>

namespace peakwell::win32 {

// The meter window's pixels as the system composes them: a bitmap of
// premultiplied 32-bit ARGB the size of the window, handed over with
// UpdateLayeredWindowIndirect. Its alpha cuts the panel's rounded corners
// out smoothly (what lies behind the window shows there, anti-aliased at
// the edge), and the window's opacity is the blend's constant alpha, so a
// new opacity needs no painting. A hand-over copies only the part painted
// since the last one.
class LayeredCanvas {
public:
    LayeredCanvas() = default;
    ~LayeredCanvas();
    LayeredCanvas(const LayeredCanvas&) = delete;
    LayeredCanvas& operator=(const LayeredCanvas&) = delete;

    // Readies a bitmap of `size` pixels, kept while the size stays. True
    // when it is new (nothing painted on it yet, so all of it needs
    // painting); false when it is kept, or the system refused one (then
    // `pixels()` is empty).
    bool reserve(SIZE size);
    // Where GDI+ paints; nothing before a successful reserve().
    Gdiplus::Bitmap* pixels() const { return pixels_.get(); }

    // The window's opacity, 0 to 255, from the next hand-over on.
    void setOpacity(BYTE alpha) { alpha_ = alpha; }

    // Hands the bitmap to `window`, which takes its size: the part within
    // `dirty` (pixels), or all of it. False when there is nothing to hand
    // over or the system refused it.
    bool present(HWND window, const RECT* dirty = nullptr) const;

private:
    void release();

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ dcDefault_ = nullptr;
    SIZE size_{};
    BYTE alpha_ = 255;
    std::unique_ptr<Gdiplus::Bitmap> pixels_;
};

}  // namespace peakwell::win32
