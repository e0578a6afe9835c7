#include <xcb/xcb.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qt/platform/direct_window_painter.hpp"

namespace peakwell::ui {

namespace {

constexpr int bytesPerPixel = 4;

// Whether the server takes 32-bit pixels of `depth` in this machine's byte
// order, so that the backing store's rows go out as they are.
bool takesHostPixels(const xcb_setup_t& setup, std::uint8_t depth) {
    const bool hostLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittleEndian) return false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
    }
    return false;
}

}  // namespace

// One window on the server: a graphics context made for it and its depth,
// asked once per window (the only round trip of this path).
struct DirectWindowPainter::Server {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_gcontext_t context = XCB_NONE;
    bool usable = false;
    std::uint8_t depth = 0;
    std::uint32_t maximumRequestBytes = 0;
    // One rectangle's pixels, row after row, as a request carries them.
    std::vector<std::uint8_t> rows;

    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { release(); }

    void release() {
        if (context != XCB_NONE) xcb_free_gc(connection, context);
        context = XCB_NONE;
        window = XCB_NONE;
        usable = false;
    }

    bool attach(xcb_connection_t* to, xcb_window_t target) {
        if (to == connection && target == window) return usable;
        release();
        connection = to;
        window = target;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(to, xcb_get_geometry(to, target), nullptr);
        if (!geometry) return false;
        depth = geometry->depth;
        std::free(geometry);
        const xcb_setup_t* setup = xcb_get_setup(to);
        if (!setup || !takesHostPixels(*setup, depth)) return false;
        maximumRequestBytes = xcb_get_maximum_request_length(to) * 4;
        context = xcb_generate_id(to);
        xcb_create_gc(to, context, target, 0, nullptr);
        usable = true;
        return true;
    }

    // Sends one rectangle of the image, in as many requests as the server's
    // request size allows.
    void put(const QImage& image, const QRect& rect) {
        const std::size_t rowBytes = static_cast<std::size_t>(rect.width()) * bytesPerPixel;
        const std::size_t room = maximumRequestBytes - sizeof(xcb_put_image_request_t);
        const int rowsPerRequest = std::max(1, static_cast<int>(room / rowBytes));
        for (int top = rect.top(); top <= rect.bottom(); top += rowsPerRequest) {
            const int count = std::min(rowsPerRequest, rect.bottom() + 1 - top);
            rows.resize(rowBytes * static_cast<std::size_t>(count));
            for (int row = 0; row < count; ++row) {
                std::memcpy(rows.data() + rowBytes * static_cast<std::size_t>(row),
                            image.constScanLine(top + row) + static_cast<std::ptrdiff_t>(rect.x()) * bytesPerPixel,
                            rowBytes);
            }
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, context,
                          static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(count),
                          static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(top), 0, depth,
                          static_cast<std::uint32_t>(rows.size()), rows.data());
        }
    }
};

DirectWindowPainter::DirectWindowPainter(QWidget& widget) : widget_(widget) {}

DirectWindowPainter::~DirectWindowPainter() = default;

bool DirectWindowPainter::paint(const QRect& area, const std::vector<QRect>& changed, const Paint& paint) {
    // Only Qt's own X11 backend paints into an image that mirrors the window.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    if (!widget_.isVisible()) return false;
    QWidget* top = widget_.window();
    const QWindow* handle = top->windowHandle();
    if (!handle || !handle->isExposed() || top->devicePixelRatioF() != 1.0) return false;
    QBackingStore* store = top->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto& image = *static_cast<QImage*>(device);
    if (image.depth() != 32 || image.size() != store->size()) return false;
    if (!server_) server_ = std::make_unique<Server>();
    if (!server_->attach(x11->connection(), static_cast<xcb_window_t>(top->winId()))) return false;

    const QPoint offset = widget_.mapTo(top, QPoint());
    const QRect inWindow = area.translated(offset) & QRect(offset, widget_.size());
    if (inWindow.isEmpty()) return true;
    // Qt clears a translucent window's area here and notes it as changed in
    // its own copy on the server.
    store->beginPaint(inWindow);
    {
        QPainter painter(&image);
        painter.setClipRect(inWindow);
        painter.translate(offset);
        paint(painter, QRegion(inWindow.translated(-offset)));
    }
    store->endPaint();
    const QImage& pixels = image;
    for (const QRect& rect : changed) {
        const QRect shown = rect.translated(offset) & inWindow;
        if (!shown.isEmpty()) server_->put(pixels, shown);
    }
    xcb_flush(server_->connection);
    return true;
}

}  // namespace peakwell::ui
