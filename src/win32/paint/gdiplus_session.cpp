/*
 * Starts GDI+ on construction and shuts it down on destruction if the start succeeded, so a failed
 * start leaves nothing to undo.
 */
#include "win32/paint/gdiplus_session.hpp"

#include "win32/paint/gdiplus_api.hpp"

namespace peakwell::win32 {

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    started_ = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    token_ = token;
}

GdiplusSession::~GdiplusSession() {
    if (started_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace peakwell::win32
