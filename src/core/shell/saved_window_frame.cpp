#include "core/shell/saved_window_frame.hpp"

#include <algorithm>
#include <cmath>

#include "core/platform/geometry_text.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/meter_window.hpp"

namespace peakwell::saved_window_frame {

void save(const MeterWindow& window, SettingsStore& defaults) {
    const Rect frame = window.surface().frame();
    // A size the limits refuse (for instance mid-way through a screen change)
    // would only be clamped again at the next launch; keep the last good one.
    if (const auto& limits = window.panelSizeLimits()) {
        if (limits->clamp(frame.size()) != frame.size()) return;
    }
    defaults.setObject(key, rectText(frame));
}

void restore(MeterWindow& window, const SettingsStore& defaults,
             const std::function<void(const DisplayScreen&)>& applyLimits) {
    const auto text = defaults.stringForKey(key);
    if (!text) return;
    const auto rect = parseRect(*text);
    if (!rect) return;
    if (!std::isfinite(rect->x) || !std::isfinite(rect->y) || !std::isfinite(rect->width) ||
        !std::isfinite(rect->height)) {
        return;
    }
    if (!(rect->width > 0) || !(rect->height > 0)) return;

    // The screen it was saved on may be gone (a detached monitor).
    auto target = window.screenOverlapping(*rect);
    if (!target) target = window.currentScreen();
    if (!target) return;

    if (applyLimits) applyLimits(*target);
    const Rect& visible = target->visibleFrame;
    const Size size =
        window.displaySize({std::min(rect->width, visible.width), std::min(rect->height, visible.height)});
    const double x = std::max(visible.minX(), std::min(rect->minX(), visible.maxX() - size.width));
    const double y = std::max(visible.minY(), std::min(rect->minY(), visible.maxY() - size.height));
    window.setFrame({x, y, size.width, size.height}, false);
}

}  // namespace peakwell::saved_window_frame
