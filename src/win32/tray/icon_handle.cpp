#include "win32/tray/icon_handle.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace peakwell::win32 {
namespace {

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

}  // namespace

IconHandle makeIcon(const IconPixels& image) {
    if (image.side <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.side;
    info.bmiHeader.biHeight = -image.side;  // top down, as the pixels are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapHandle color(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits) return nullptr;
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(image.pixels[0]));
    // The mask of an alpha icon: all zero (rows of whole 16-bit words), the alpha decides.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>((image.side + 15) / 16 * 2 * image.side), 0);
    BitmapHandle mask(CreateBitmap(image.side, image.side, 1, 1, zeros.data()));
    if (!mask) return nullptr;
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmColor = color.get();
    icon.hbmMask = mask.get();
    // The icon holds copies of both bitmaps.
    return IconHandle(CreateIconIndirect(&icon));
}

}  // namespace peakwell::win32
