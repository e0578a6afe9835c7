/*
 * Holds a 32-bit bitmap that GDI+ paints and a layered window shows. reserve() makes one block of
 * memory reachable both through a device context and as a GDI+ bitmap; present() hands the context
 * to the system with the current opacity.
 */
#include "win32/window/layered_canvas.hpp"

namespace peakwell::win32 {

LayeredCanvas::~LayeredCanvas() { release(); }

void LayeredCanvas::release() {
    // The GDI+ bitmap only borrows the section's memory, so it goes before the section. The
    // section must also be out of the context before DeleteObject can free it.
    pixels_.reset();
    if (dc_) {
        SelectObject(dc_, dcDefault_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    size_ = {};
}

bool LayeredCanvas::reserve(SIZE size) {
    if (pixels_ && size.cx == size_.cx && size.cy == size_.cy) return false;
    release();
    if (size.cx <= 0 || size.cy <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top-down, as GDI+ walks its rows
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel need no row padding: 300 pixels make 1200 bytes, the stride given to GDI+
    // below.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = bitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc_) {
        release();
        return false;
    }
    dcDefault_ = SelectObject(dc_, bitmap_);
    size_ = size;
    // GDI+ paints straight into the section's memory, in the layout the
    // system composes: premultiplied BGRA words, rows top to bottom.
    pixels_ = std::make_unique<Gdiplus::Bitmap>(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB,
                                                static_cast<BYTE*>(bits));
    if (pixels_->GetLastStatus() != Gdiplus::Ok) {
        release();
        return false;
    }
    return true;
}

bool LayeredCanvas::present(HWND window, const RECT* dirty) const {
    if (!dc_) return false;
    // The constant alpha multiplies each pixel's own: at 128 an opaque pixel shows about half.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha_, AC_SRC_ALPHA};
    POINT source{0, 0};
    SIZE size = size_;
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof info;
    info.psize = &size;
    info.hdcSrc = dc_;
    info.pptSrc = &source;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = dirty;
    return UpdateLayeredWindowIndirect(window, &info) != FALSE;
}

}  // namespace peakwell::win32
