/*
 * Drives a running program by key presses and checks what assistive technology would be told and
 * what shows on screen. A key goes to the desktop, the accessibility tree is read until a
 * condition holds, and the focused element's rectangle is then searched in screenshots for the
 * focus ring. The waits give up quietly at their timeout, so each check tests its condition again
 * on the result. Key and focus failures are recorded without stopping the test, and the last tree
 * read still goes back to the caller.
 */
#include "screen_reader_session.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "support/loopback_udp_socket.hpp"
#include "qt/platform/dark_palette.hpp"

namespace peakwell::testing {

MeterWindowSession::Setup ScreenReaderSession::withBus(MeterWindowSession::Setup setup, const AccessibilityBus& bus) {
    const auto environment = bus.programEnvironment();
    // The bus variables go in front; the setup's own entries follow in their old order.
    setup.environment.insert(setup.environment.begin(), environment.begin(), environment.end());
    return setup;
}

// withBus reads bus_ while session_ is being built, so bus_ has to stay declared before session_
// in the class: members are built in declaration order, whatever this list says.
ScreenReaderSession::ScreenReaderSession(MeterWindowSession::Setup setup)
    : bus_(), session_(withBus(std::move(setup), bus_)) {}

AccessibleTree ScreenReaderSession::readUntil(const std::function<bool(const AccessibleTree&)>& done,
                                              std::chrono::milliseconds timeout) const {
    return AccessibleTree::readUntil(bus_.environment(), done, timeout);
}

AccessibleTree ScreenReaderSession::readFocusOn(const std::string& name) const {
    return readUntil([&](const AccessibleTree& tree) {
        const auto focus = tree.focused();
        return focus && focus->name == name;
    });
}

AccessibleTree ScreenReaderSession::keyThenFocus(const std::string& key, const std::string& name) const {
    EXPECT_TRUE(desktop().key(key)) << key;
    AccessibleTree tree = readFocusOn(name);
    const auto focus = tree.focused();
    EXPECT_TRUE(focus && focus->name == name)
        << "after " << key << " the focus is on " << (focus ? focus->spoken() : std::string("nothing"))
        << " instead of " << name;
    return tree;
}

void ScreenReaderSession::screenshotAround(const AccessibleNode& node, const std::string& name, int margin) const {
    if (!node.rect) return;
    // Kept on the screen: with x at 20 and a margin of 60 the shot starts at 0, not -40.
    const int x = std::max(0, node.rect->x - margin);
    const int y = std::max(0, node.rect->y - margin);
    session_.screenshot({x, y, node.rect->width + 2 * margin, node.rect->height + 2 * margin}, name);
}

int ScreenReaderSession::focusRingPixels(const AccessibleNode& node, int atLeast) const {
    // An element without an area counts as 0 at once, even when `atLeast` asks for more.
    if (!node.rect || node.rect->width <= 0 || node.rect->height <= 0) return 0;
    // The dark palette's highlight, which the rows' ring and the focus ring
    // style draw in.
    const QColor ring = ui::darkPalette().color(QPalette::Highlight);
    int count = 0;
    waitUntil(
        [&] {
            const QImage shot = session_.screenshot(*node.rect, "ring");
            // Counted afresh for each shot, so the result is the last shot's count, also after a
            // timeout. With `atLeast` 0 the first shot is enough.
            count = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    // Each channel may be off by 2: a ring red of 100 accepts 98 to 102.
                    if (std::abs(pixel.red() - ring.red()) <= 2 && std::abs(pixel.green() - ring.green()) <= 2 &&
                        std::abs(pixel.blue() - ring.blue()) <= 2) {
                        ++count;
                    }
                }
            }
            return count >= atLeast;
        },
        std::chrono::seconds(3));
    return count;
}

AccessibleTree ScreenReaderSession::keyThenVisibleFocus(const std::string& key, const std::string& name,
                                                        const std::optional<AccessibleNode>& from,
                                                        const std::string& screenshot) const {
    AccessibleTree tree = keyThenFocus(key, name);
    const auto focus = tree.focused();
    // keyThenFocus has already recorded this failure, and measuring another element's ring would
    // only mislead.
    if (!focus || focus->name != name) return tree;
    screenshotAround(*focus, screenshot);
    // A ring of two points around the element: far more than a few stray pixels.
    constexpr int visible = 40;
    // At one pixel a point, such a ring just inside a 100 by 20 element has 2000 - 96 * 16 = 464
    // pixels.
    EXPECT_GE(focusRingPixels(*focus, visible), visible) << "no focus ring on " << focus->spoken();
    if (from) {
        // Once it has gone from there.
        std::optional<AccessibleNode> before = from;
        // Called without `atLeast`, so each call takes one count and this wait does the repeating.
        // It looks at the rectangle read earlier, which holds only while that element stays in
        // place.
        waitUntil([&] { return focusRingPixels(*before) < 5; }, std::chrono::seconds(3));
        EXPECT_LT(focusRingPixels(*before), 5) << "the focus ring stays on " << before->spoken();
    }
    return tree;
}

std::vector<std::pair<std::string, std::string>> ScreenReaderSession::listenToDescriptions(double seconds) const {
    ChildProcess reader("/usr/bin/python3", {accessibilityReader(), "descriptions", std::to_string(seconds)},
                        ChildProcess::Options{.environment = bus_.environment(), .discardErrors = true});
    std::vector<std::pair<std::string, std::string>> heard;
    // The first line is the reader's sign that it is listening, not a description change.
    const auto first = reader.readLine(std::chrono::seconds(20));
    if (!first || first->find("listening") == std::string::npos) {
        ADD_FAILURE() << "the reader did not start listening";
        return heard;
    }
    // For 1.5 seconds this is 1500 ms plus 20 seconds of grace.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000)) + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto line = reader.readLine(std::chrono::seconds(20));
        if (!line) break;  // the reader is done
        // With exceptions off, a line that is not JSON gives a discarded value, which is no object
        // and is skipped.
        const auto json = nlohmann::json::parse(*line, nullptr, false);
        if (json.is_object()) heard.emplace_back(json.value("name", ""), json.value("description", ""));
    }
    return heard;
}

std::vector<std::string> ScreenReaderSession::transcript(const std::vector<AccessibleNode>& nodes) {
    std::vector<std::string> lines;
    lines.reserve(nodes.size());
    for (const auto& node : nodes) lines.push_back(node.spoken());
    return lines;
}

void ScreenReaderSession::print(const std::string& surface, const std::vector<AccessibleNode>& nodes) {
    std::cout << "[ heard    ] " << surface << ":\n";
    for (const auto& line : transcript(nodes)) std::cout << "[ heard    ]   " << line << "\n";
}

std::vector<AccessibleNode> childrenOf(const AccessibleTree& tree, const AccessibleNode& parent) {
    std::vector<AccessibleNode> children;
    for (const auto& node : tree.below(parent)) {
        // Only nodes one level deeper count: under {0, 2}, {0, 2, 1} is kept and {0, 2, 1, 0} is
        // not.
        if (node.path.size() == parent.path.size() + 1) children.push_back(node);
    }
    return children;
}

std::optional<AccessibleNode> parentOf(const AccessibleTree& tree, const AccessibleNode& node) {
    // The root's path is empty, and stepping back from its end below would be undefined.
    if (node.path.empty()) return std::nullopt;
    const std::vector<int> parentPath(node.path.begin(), node.path.end() - 1);
    for (const auto& candidate : tree.nodes()) {
        if (candidate.path == parentPath) return candidate;
    }
    return std::nullopt;
}

}  // namespace peakwell::testing
