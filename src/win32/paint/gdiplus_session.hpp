#pragma once

#include <cstdint>

namespace peakwell::win32 {

// GDI+ started for as long as this object lives: create one before any
// painting and keep it past the last GDI+ object (the program's own scope).
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    // False when GDI+ could not start (nothing can be painted then).
    bool started() const { return started_; }

private:
    std::uintptr_t token_ = 0;
    bool started_ = false;
};

}  // namespace peakwell::win32
