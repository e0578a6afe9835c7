#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "core/shell/meter_window.hpp"
#include "core/shell/window_surface.hpp"

namespace peakwell::shell_test {

// A toolkit window that only remembers: it holds a frame and the desktop the
// test describes, applies what the rules ask and records every request in
// the order it came.
class FakeWindowSurface final : public WindowSurface {
public:
    struct SizeCall {
        enum class Kind { minimum, maximum };
        Kind kind = Kind::minimum;
        Size size;
        bool operator==(const SizeCall&) const = default;
    };
    struct FrameCall {
        Rect frame;
        bool display = false;
        bool operator==(const FrameCall&) const = default;
    };

    static SizeCall minimum(Size size) { return {SizeCall::Kind::minimum, size}; }
    static SizeCall maximum(Size size) { return {SizeCall::Kind::maximum, size}; }

    // ---- What the test arranges ----
    Rect currentFrame;
    Size currentMaximumSize{16777215, 16777215};
    bool key = true;
    // Whether the window is on screen; close() hides it.
    bool visible = false;
    std::optional<DisplayScreen> windowScreen;
    std::optional<DisplayScreen> primaryScreen;
    std::vector<DisplayScreen> allScreens;
    // When set, frame changes and closing are reported to this window the
    // way the toolkit reports them (resize, else move).
    MeterWindow* reportsTo = nullptr;

    // ---- What the rules asked for ----
    std::vector<SizeCall> sizeCalls;
    std::vector<FrameCall> frameCalls;
    std::vector<Point> originCalls;
    int activateCalls = 0;
    int closeCalls = 0;

    Rect frame() const override { return currentFrame; }
    void setFrame(const Rect& frame, bool display) override {
        frameCalls.push_back({frame, display});
        const Rect before = currentFrame;
        currentFrame = frame;
        report(before);
    }
    void setFrameOrigin(Point origin) override {
        originCalls.push_back(origin);
        const Rect before = currentFrame;
        currentFrame.x = origin.x;
        currentFrame.y = origin.y;
        report(before);
    }
    void setMinimumSize(Size size) override { sizeCalls.push_back(minimum(size)); }
    void setMaximumSize(Size size) override {
        sizeCalls.push_back(maximum(size));
        currentMaximumSize = size;
    }
    Size maximumSize() const override { return currentMaximumSize; }
    bool isActive() const override { return key; }
    void activate() override {
        ++activateCalls;
        key = true;
    }
    // Like the toolkit: a shown window announces that it closes, then hides.
    void close() override {
        ++closeCalls;
        if (!visible) return;
        if (reportsTo) reportsTo->willClose();
        visible = false;
    }
    std::optional<DisplayScreen> screen() const override { return windowScreen; }
    std::optional<DisplayScreen> mainScreen() const override { return primaryScreen; }
    std::vector<DisplayScreen> screens() const override { return allScreens; }

private:
    void report(const Rect& before) {
        if (!reportsTo) return;
        if (before.size() != currentFrame.size()) {
            reportsTo->didResize();
        } else if (before.origin() != currentFrame.origin()) {
            reportsTo->didMove();
        }
    }
};

inline void PrintTo(const FakeWindowSurface::SizeCall& call, std::ostream* out) {
    *out << (call.kind == FakeWindowSurface::SizeCall::Kind::minimum ? "minimum " : "maximum ") << call.size.width
         << " x " << call.size.height;
}

inline void PrintTo(const FakeWindowSurface::FrameCall& call, std::ostream* out) {
    *out << "{" << call.frame.x << ", " << call.frame.y << ", " << call.frame.width << ", " << call.frame.height
         << "} display " << call.display;
}

}  // namespace peakwell::shell_test
