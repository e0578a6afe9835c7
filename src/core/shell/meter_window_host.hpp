#pragma once

namespace peakwell {

// The toolkit window's presentation, as the application drives it.
class MeterWindowHost {
public:
    virtual ~MeterWindowHost() = default;
    // Above normal windows (pinned) or at the normal level.
    virtual void setStaysOnTop(bool onTop) = 0;
    // The window's opacity, 0 … 1.
    virtual void setOpacity(double opacity) = 0;
    // Brings the program forward and shows the window in front, with focus.
    virtual void showInFront() = 0;
    virtual bool isVisible() const = 0;
};

}  // namespace peakwell
