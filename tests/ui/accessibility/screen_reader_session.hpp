#pragma once

#include <QImage>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accessibility_bus.hpp"
#include "accessible_tree.hpp"
#include "meter_window_session.hpp"

namespace peakwell::testing {

// The real program with assistive technology listening: an accessibility
// bus of the test's own, then the program, its X server and the stand-in
// mixer (MeterWindowSession) with Qt's accessibility switched on. Stopped in
// reverse: the program and its helpers first, the buses last.
class ScreenReaderSession {
public:
    explicit ScreenReaderSession(MeterWindowSession::Setup setup);

    bool ready() const { return bus_.ready() && session_.ready(); }
    MeterWindowSession& session() { return session_; }
    const MeterWindowSession& session() const { return session_; }
    const XDesktop& desktop() const { return session_.desktop(); }
    // What a helper needs to reach the session bus and the accessibility bus.
    std::vector<std::string> busEnvironment() const { return bus_.environment(); }

    // The program's tree once `done` holds for it (or the last one read
    // after `timeout`).
    AccessibleTree readUntil(const std::function<bool(const AccessibleTree&)>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    // The tree once the element named `name` has the keyboard focus.
    AccessibleTree readFocusOn(const std::string& name) const;

    // Presses a key and waits until `name` has the focus; answers the tree then.
    AccessibleTree keyThenFocus(const std::string& key, const std::string& name) const;

    // A screenshot of the screen area around `node` (kept as a test
    // artifact under `name`), for looking at the focus ring.
    void screenshotAround(const AccessibleNode& node, const std::string& name, int margin = 60) const;

    // The pixels inside `node`'s rectangle drawn in the focus ring's colour
    // (the dark palette's highlight), once they reach `atLeast` or after a
    // few seconds; for checking that the focus can be seen.
    int focusRingPixels(const AccessibleNode& node, int atLeast = 0) const;
    // Presses a key, waits until `name` has the focus and checks that the
    // ring moved there from `from` (when given); answers the tree then.
    AccessibleTree keyThenVisibleFocus(const std::string& key, const std::string& name,
                                       const std::optional<AccessibleNode>& from, const std::string& screenshot) const;

    // The description changes heard over `seconds`, as (name, description).
    std::vector<std::pair<std::string, std::string>> listenToDescriptions(double seconds) const;

    // The elements a screen reader reads for `nodes`, one line each.
    static std::vector<std::string> transcript(const std::vector<AccessibleNode>& nodes);
    // Writes a transcript to the test's output, for the record.
    static void print(const std::string& surface, const std::vector<AccessibleNode>& nodes);

private:
    static MeterWindowSession::Setup withBus(MeterWindowSession::Setup setup, const AccessibilityBus& bus);

    AccessibilityBus bus_;
    MeterWindowSession session_;
};

// The children of `parent` in `tree`, in order.
std::vector<AccessibleNode> childrenOf(const AccessibleTree& tree, const AccessibleNode& parent);
// The parent of `node`.
std::optional<AccessibleNode> parentOf(const AccessibleTree& tree, const AccessibleNode& node);

}  // namespace peakwell::testing
