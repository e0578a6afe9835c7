#include "core/shell/meter_window.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "core/platform/geometry_text.hpp"

namespace peakwell {

namespace {

// The area two rectangles share; zero when they only touch or miss.
double overlapArea(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0 ? width * height : 0;
}

bool intersects(const Rect& a, const Rect& b) { return overlapArea(a, b) > 0; }

// Left and top edges inside, right and bottom edges outside (content
// coordinates, y down), so neighbouring controls never both claim a point.
bool contains(const Rect& rect, Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

Point screenPoint(const Rect& frame, Point locationInWindow) {
    return {frame.x + locationInWindow.x, frame.y + locationInWindow.y};
}

// A rectangle of `size` whose top-left corner stays where `frame` has it,
// kept inside `visible` when there is one.
Rect keepingTopLeft(const Rect& frame, Size size, const std::optional<Rect>& visible) {
    const Rect rect{frame.minX(), frame.maxY() - size.height, size.width, size.height};
    return visible ? MeterWindow::constrainOrigin(rect, *visible) : rect;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

MeterWindow::MeterWindow(WindowSurface& surface, SettingsStore& defaults) : surface_(surface), defaults_(defaults) {}

// ---- Size limits ----

void MeterWindow::setSizeLimits(const SizeLimits& limits) {
    if (panelSizeLimits_ == limits) return;
    const Size newMinimum = limits.nativeMinimum();
    const Size newMaximum = limits.nativeMaximum();
    const Size oldMinimum = panelSizeLimits_ ? panelSizeLimits_->nativeMinimum() : Size{};
    panelSizeLimits_ = limits;
    // Lower the minimum first and raise it last: a new maximum below the old
    // minimum would otherwise meet a minimum larger than itself.
    surface_.setMinimumSize(
        {std::min(newMinimum.width, oldMinimum.width), std::min(newMinimum.height, oldMinimum.height)});
    // The toolkit brings the window inside new limits by itself: a size of the program's own.
    const Size current = reportedSize_ ? *reportedSize_ : surface_.frame().size();
    const Size clamped{std::clamp(current.width, newMinimum.width, std::max(newMinimum.width, newMaximum.width)),
                       std::clamp(current.height, newMinimum.height, std::max(newMinimum.height, newMaximum.height))};
    if (clamped != current) expectSize(clamped);
    surface_.setMaximumSize(newMaximum);
    surface_.setMinimumSize(newMinimum);
}

Size MeterWindow::clampedSize(Size size) const { return panelSizeLimits_ ? panelSizeLimits_->clamp(size) : size; }

Size MeterWindow::displaySize(Size size) const {
    if (!panelSizeLimits_) return size;
    // The mode only counts when there is a frame to return to.
    if (defaults_.boolForKey(horizontalMaximumKey) && (configuredFrame() || legacyConfiguredSize())) {
        return panelSizeLimits_->horizontalMaximum();
    }
    return panelSizeLimits_->clamp(size);
}

std::optional<Rect> MeterWindow::configuredFrame() const {
    const auto text = defaults_.stringForKey(configuredFrameKey);
    if (!text) return std::nullopt;
    const auto rect = parseRect(*text);
    if (!rect) return std::nullopt;
    if (!std::isfinite(rect->x) || !std::isfinite(rect->y) || !std::isfinite(rect->width) ||
        !std::isfinite(rect->height)) {
        return std::nullopt;
    }
    // A frame without area (or with a negative size, from a hand edit) is
    // nothing a window could return to.
    if (!(rect->width > 0) || !(rect->height > 0)) return std::nullopt;
    return rect;
}

std::optional<Size> MeterWindow::legacyConfiguredSize() const {
    const auto text = defaults_.stringForKey(configuredSizeKey);
    if (!text) return std::nullopt;
    const auto size = parseSize(*text);
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height)) return std::nullopt;
    if (!(size->width > 0) || !(size->height > 0)) return std::nullopt;
    return size;
}

void MeterWindow::enforceSizeLimits(std::optional<Rect> visibleFrame) {
    const Rect frame = surface_.frame();
    Size size;
    bool anchorRight = false;
    bool constrain = false;
    if (!windowDrag_) {
        size = displaySize(frame.size());
        constrain = visibleFrame.has_value();
    } else {
        // While the user drags, the window follows the pointer: only the
        // size is held, and the edge being dragged is the one that moves.
        size = clampedSize(frame.size());
        anchorRight = windowDrag_ && windowDrag_->edges.contains(ResizeEdges::left);
    }
    if (size == frame.size()) return;

    double x = anchorRight ? frame.maxX() - size.width : frame.minX();
    double y = frame.maxY() - size.height;
    if (constrain) {
        x = std::max(visibleFrame->minX(), std::min(x, visibleFrame->maxX() - size.width));
        y = std::max(visibleFrame->minY(), std::min(y, visibleFrame->maxY() - size.height));
    }
    setFrame({x, y, size.width, size.height}, true);
}

void MeterWindow::togglePanelSize() {
    if (!panelSizeLimits_) return;
    const SizeLimits limits = *panelSizeLimits_;
    const auto configured = configuredFrame();
    const auto legacySize = legacyConfiguredSize();
    const auto screenNow = currentScreen();
    const std::optional<Rect> visible = screenNow ? std::optional<Rect>(screenNow->visibleFrame) : std::nullopt;
    const Rect frame = surface_.frame();

    if (defaults_.boolForKey(horizontalMaximumKey) && (configured || legacySize)) {
        defaults_.setBool(horizontalMaximumKey, false);
        if (configured) {
            const auto overlapping = screenOverlapping(*configured);
            const auto target = overlapping ? overlapping : screenNow;
            // The user's frame may lie on another screen, whose limits
            // differ: compute them before the size is clamped.
            if (target && prepareForScreen) prepareForScreen(*target);
            const Size size = clampedSize(configured->size());
            Rect rect{configured->x, configured->y, size.width, size.height};
            if (size != configured->size()) rect.y = configured->maxY() - size.height;
            if (target) {
                const bool fitsWhereItWas =
                    overlapping && size == configured->size() && intersects(target->visibleFrame, rect);
                if (!fitsWhereItWas) rect = constrainOrigin(rect, target->visibleFrame);
            }
            if (rect != surface_.frame()) setFrame(rect, true);
            return;
        }
        const Size size = limits.clamp(*legacySize);
        if (size == frame.size()) return;
        setFrame(keepingTopLeft(frame, size, visible), true);
        return;
    }

    defaults_.setObject(configuredFrameKey, rectText(frame));
    defaults_.setBool(horizontalMaximumKey, true);
    const Size size = limits.horizontalMaximum();
    if (size == frame.size()) return;
    setFrame(keepingTopLeft(frame, size, visible), true);
}

void MeterWindow::setFrame(const Rect& frame, bool display) {
    if (frame.size() != surface_.frame().size()) expectSize(frame.size());
    surface_.setFrame(frame, display);
}

void MeterWindow::expectSize(Size size) {
    requestedSizes_.push_back(size);
    // A request whose report never came (the window was hidden, or the
    // window system kept its own size) must not wait for ever.
    if (requestedSizes_.size() > requestedSizesKept) requestedSizes_.pop_front();
}

bool MeterWindow::adoptWindowSystemResize() {
    const Rect frame = surface_.frame();
    const std::optional<Size> before = reportedSize_;
    reportedSize_ = frame.size();
    // The toolkit reports only changes, the first one included: a report
    // of the size already known is no resize at all.
    if (before && *before == frame.size()) return false;
    // The window's own gestures record the user's frame when they end.
    if (windowDrag_) return false;
    const auto requested = std::find(requestedSizes_.begin(), requestedSizes_.end(), frame.size());
    if (requested != requestedSizes_.end()) {
        requestedSizes_.erase(requestedSizes_.begin(), requested + 1);
        return false;
    }
    // Nobody in this program asked for this size: the user resized the
    // window through the window system, as deliberately as by its edges.
    // The mode ends before the limits are brought to bear, or they would
    // snap the window back to the maximum.
    requestedSizes_.clear();
    defaults_.setBool(horizontalMaximumKey, false);
    return true;
}

// ---- Screens ----

std::optional<DisplayScreen> MeterWindow::screen(const std::vector<DisplayScreen>& screens, const Rect& rect) {
    std::optional<DisplayScreen> best;
    double bestArea = 0;
    for (const auto& candidate : screens) {
        const double area = overlapArea(candidate.frame, rect);
        if (area > bestArea) {
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

Rect MeterWindow::constrainOrigin(const Rect& rect, const Rect& visible) {
    // The minimum edges win last, so a rectangle larger than the visible
    // area keeps its left and bottom edges on screen.
    return {std::max(visible.minX(), std::min(rect.minX(), visible.maxX() - rect.width)),
            std::max(visible.minY(), std::min(rect.minY(), visible.maxY() - rect.height)), rect.width, rect.height};
}

std::optional<DisplayScreen> MeterWindow::currentScreen() const {
    if (auto screen = surface_.screen()) return screen;
    return surface_.mainScreen();
}

// ---- Gestures and events ----

ResizeEdges MeterWindow::hitEdges(Point location, Size size) {
    // Small windows get narrower zones so that some of the window still moves.
    ResizeEdges edges;
    if (location.x <= std::min(leftZone, size.width * 0.25)) edges.insert(ResizeEdges::left);
    if (location.x >= size.width - std::min(size.width / 3, rightZone)) edges.insert(ResizeEdges::right);
    if (location.y <= bottomZone) edges.insert(ResizeEdges::bottom);
    if (location.y >= size.height - topZone) edges.insert(ResizeEdges::top);
    return edges;
}

std::optional<ResizeEdges> MeterWindow::gestureAt(Point location) const {
    const Rect frame = surface_.frame();
    const Point content{location.x, frame.height - location.y};
    for (const Rect& control : controlFrames()) {
        if (contains(control, content)) return std::nullopt;
    }
    return hitEdges(location, frame.size());
}

void MeterWindow::dragWindow(const WindowDrag& drag, Point pointer) {
    const Rect frame = surface_.frame();
    const Rect& start = drag.startFrame;
    const double dx = pointer.x - drag.startPoint.x;
    const double dy = pointer.y - drag.startPoint.y;

    if (drag.edges.empty()) {
        // The top edge follows the pointer, whatever the size became meanwhile.
        const Point origin{start.minX() + dx, start.maxY() + dy - frame.height};
        if (origin != frame.origin()) surface_.setFrameOrigin(origin);
        return;
    }

    double width = start.width;
    double height = start.height;
    if (drag.edges.contains(ResizeEdges::left)) width -= dx;
    if (drag.edges.contains(ResizeEdges::bottom)) height -= dy;
    if (drag.edges.contains(ResizeEdges::right)) width += dx;
    if (drag.edges.contains(ResizeEdges::top)) height += dy;
    const double requestedWidth = std::fabs(width);
    const Size size = clampedSize({width, height});

    // The edge opposite the dragged one stays put.
    double x = drag.edges.contains(ResizeEdges::left) ? start.maxX() - size.width : start.minX();
    const double y = drag.edges.contains(ResizeEdges::top) ? start.minY() : start.maxY() - size.height;

    // Reaching the stacked height can force the window wider than the pointer
    // asked; it must not grow off the right side of the screen.
    if (panelSizeLimits_ && size.height >= panelSizeLimits_->stackedThreshold && size.width > requestedWidth) {
        if (const auto screen = currentScreen()) {
            const Rect& visible = screen->visibleFrame;
            x = std::max(visible.minX(), std::min(visible.maxX() - size.width, x));
        }
    }

    const Rect target{x, y, size.width, size.height};
    if (target != frame) setFrame(target, true);
}

EventRoute MeterWindow::sendEvent(const WindowEvent& event) {
    using Type = WindowEvent::Type;
    const Type type = event.type;

    // Any other key pressed while a shortcut waits for its release cancels
    // it, a modifier alone (Shift, Alt) included; only its own Ctrl and its
    // own letter repeating while still held do not. A press of the letter
    // after its release is a new press: Ctrl was let go where this window
    // did not see it.
    if ((type == Type::keyDown || type == Type::contextMenuKey) && !pendingShortcut_.empty()) {
        const bool ownKey = event.modifierKey == WindowEvent::command ||
                            (!shortcutKeyUp_ && lowercased(event.charactersIgnoringModifiers) == pendingShortcut_);
        if (!ownKey) dropPendingShortcut();
    }

    // The context-menu gesture comes first, so it never reaches the drag logic.
    if (type == Type::rightMouseUp || (type == Type::leftMouseUp && event.controlHeld())) {
        if (!showViewerContextMenu) return EventRoute::passOn;
        windowDrag_.reset();
        showViewerContextMenu(event);
        return EventRoute::handled;
    }
    // From the keyboard it opens at the middle of the window, so a user
    // without a mouse reaches every command of the menu.
    if (type == Type::contextMenuKey) {
        if (!showViewerContextMenu) return EventRoute::passOn;
        windowDrag_.reset();
        const Rect frame = surface_.frame();
        WindowEvent atMiddle = event;
        atMiddle.locationInWindow = {frame.width / 2, frame.height / 2};
        showViewerContextMenu(atMiddle);
        return EventRoute::handled;
    }
    // Its press starts nothing and reaches no control.
    if (type == Type::rightMouseDown || (type == Type::leftMouseDown && event.controlHeld())) {
        return EventRoute::handled;
    }

    if (type == Type::leftMouseDown) {
        windowDrag_.reset();
        const auto gesture = gestureAt(event.locationInWindow);
        if (!gesture) return EventRoute::passOn;
        const ResizeEdges edges = *gesture;
        if (!surface_.isActive()) surface_.activate();
        const Point startPoint = screenPoint(surface_.frame(), event.locationInWindow);
        if (edges.empty() && event.clickCount == 2) togglePanelSize();
        // The toggle may have moved the window: the gesture starts from
        // where it is now.
        windowDrag_ = WindowDrag{edges, startPoint, surface_.frame()};
        return EventRoute::handled;
    }

    if (type == Type::leftMouseUp) {
        if (!windowDrag_) return EventRoute::passOn;
        const WindowDrag drag = *windowDrag_;
        windowDrag_.reset();
        const Rect frame = surface_.frame();
        if (!drag.edges.empty() && frame.size() != drag.startFrame.size()) {
            // Resizing by hand makes this the user's frame and ends the mode.
            defaults_.setObject(configuredFrameKey, rectText(frame));
            defaults_.setBool(horizontalMaximumKey, false);
        } else if (defaults_.boolForKey(horizontalMaximumKey)) {
            // A move may have carried the window to a screen with other
            // limits; the maximum follows once the button is released.
            const auto screen = currentScreen();
            enforceSizeLimits(screen ? std::optional<Rect>(screen->visibleFrame) : std::nullopt);
        }
        return EventRoute::handled;
    }

    if (type == Type::leftMouseDragged) {
        if (!windowDrag_) return EventRoute::passOn;
        const WindowDrag drag = *windowDrag_;
        dragWindow(drag, screenPoint(surface_.frame(), event.locationInWindow));
        return EventRoute::handled;
    }

    const std::string key = lowercased(event.charactersIgnoringModifiers);
    if (type == Type::keyDown && (event.modifierFlags & WindowEvent::shortcutMask) == WindowEvent::command &&
        (key == "q" || key == "w")) {
        pendingShortcut_ = key;
        shortcutKeyUp_ = false;
        return EventRoute::handled;
    }
    if (type == Type::keyUp && !pendingShortcut_.empty()) {
        if (key == pendingShortcut_) shortcutKeyUp_ = true;
        // Acts once the key and every modifier are up.
        if (!shortcutKeyUp_ || (event.modifierFlags & WindowEvent::shortcutMask) != 0) return EventRoute::handled;
        const std::string shortcut = std::exchange(pendingShortcut_, {});
        if (shortcut == "q") {
            if (terminateApplication) terminateApplication();
        } else {
            surface_.close();
        }
        return EventRoute::handled;
    }
    return EventRoute::passOn;
}

// ---- Notifications ----

void MeterWindow::didMove() {
    if (delegate) delegate->windowDidMove();
}

void MeterWindow::willClose() {
    if (delegate) delegate->windowWillClose();
}

Size MeterWindow::willResize(Size proposed) { return delegate ? delegate->windowWillResize(proposed) : proposed; }

void MeterWindow::didResize() {
    const bool usersResize = adoptWindowSystemResize();
    if (delegate) delegate->windowDidResize();
    // The user's frame is the one the window keeps: inside the limits, which
    // a window system without a window manager does not hold by itself.
    if (usersResize) defaults_.setObject(configuredFrameKey, rectText(surface_.frame()));
}

void MeterWindow::didChangeScreen() {
    if (delegate) delegate->windowDidChangeScreen();
}

void MeterWindow::didLoseFocus() { dropPendingShortcut(); }

void MeterWindow::didHide() { dropPendingShortcut(); }

void MeterWindow::dropPendingShortcut() {
    pendingShortcut_.clear();
    shortcutKeyUp_ = false;
}

}  // namespace peakwell
