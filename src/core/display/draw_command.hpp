#pragma once

#include <array>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "core/platform/geometry.hpp"
#include "core/platform/text_metrics.hpp"

namespace peakwell {

// The display-list vocabulary of the meter drawings. The core computes every
// rectangle, colour and text; a painter replays the commands in order. All
// coordinates are points in the drawing's own space (origin top-left, y down,
// unless the producer says otherwise).

// Fills a rectangle.
struct FillRect {
    Rect rect;
    Color color;
    bool operator==(const FillRect&) const = default;
};

// Fills a rectangle with rounded corners. Corners are "continuous" (a smooth
// superellipse-like curve); a painter without that shape may use circular arcs
// of the same radius.
struct FillRoundedRect {
    Rect rect;
    double cornerRadius = 0;
    Color color;
    bool operator==(const FillRoundedRect&) const = default;
};

// Fills a closed triangle.
struct FillTriangle {
    std::array<Point, 3> points{};
    Color color;
    bool operator==(const FillTriangle&) const = default;
};

// Which point of a text's own box sits on the anchor point.
enum class TextAnchor {
    topLeading,
    top,
    topTrailing,
    leading,
    center,
    trailing,
    bottomLeading,
    bottom,
    bottomTrailing,
};

// The top-left corner of a text's box of `size` whose `anchor` point lies on
// `position` (the same for every painter and for the tests that find texts).
Point textBoxOrigin(Point position, TextAnchor anchor, Size size);

// Where an over-long text loses characters once it has shrunk as far as allowed.
enum class TextTruncation { tail, middle };

// Draws one line of text. When the text is wider than `maxWidth`, the painter
// shrinks the font down to `minimumScaleFactor` of its size, then truncates
// with an ellipsis. The box of the final text is placed so that its `anchor`
// point lies on `position`; its height is the font's line height.
struct DrawText {
    std::string text;
    TextFont font;
    Color color;
    Point position;
    TextAnchor anchor = TextAnchor::center;
    double maxWidth = std::numeric_limits<double>::infinity();
    double minimumScaleFactor = 1;
    TextTruncation truncation = TextTruncation::tail;
    bool operator==(const DrawText&) const = default;
};

// Narrows the clip to a rounded rectangle (intersected with the current clip)
// until the matching PopClip. Pushes and pops nest.
struct PushClip {
    Rect rect;
    double cornerRadius = 0;
    bool operator==(const PushClip&) const = default;
};

struct PopClip {
    bool operator==(const PopClip&) const = default;
};

using DrawCommand = std::variant<FillRect, FillRoundedRect, FillTriangle, DrawText, PushClip, PopClip>;
using DisplayList = std::vector<DrawCommand>;

// The command moved by (dx, dy).
DrawCommand translated(const DrawCommand& command, double dx, double dy);

// Appends the commands of `from`, moved by (dx, dy), to `into`.
void appendTranslated(DisplayList& into, const DisplayList& from, double dx, double dy);

}  // namespace peakwell
