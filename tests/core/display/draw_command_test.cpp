/*
 * Checks textBoxOrigin, which turns a text's position, anchor and box size into the top left
 * corner of the box, for nine anchors in one table.
 */
#include "core/display/draw_command.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

// Every painter places a text's box the same way: its anchor point on the
// command's position.
TEST(TextBoxOriginTest, TheAnchorPointOfTheBoxLiesOnThePosition) {
    struct Case {
        TextAnchor anchor;
        Point origin;
    };
    const Point position{100, 50};
    const Size size{40, 10};
    // A 40 × 10 box at (100, 50): a centred anchor takes off half the size, giving (80, 45), and a
    // trailing or bottom one the full width or height, giving 60 or 40.
    const Case cases[] = {
        {TextAnchor::topLeading, {100, 50}},    {TextAnchor::top, {80, 50}},    {TextAnchor::topTrailing, {60, 50}},
        {TextAnchor::leading, {100, 45}},       {TextAnchor::center, {80, 45}}, {TextAnchor::trailing, {60, 45}},
        {TextAnchor::bottomLeading, {100, 40}}, {TextAnchor::bottom, {80, 40}}, {TextAnchor::bottomTrailing, {60, 40}},
    };
    for (const Case& c : cases) {
        const Point origin = textBoxOrigin(position, c.anchor, size);
        EXPECT_DOUBLE_EQ(origin.x, c.origin.x) << static_cast<int>(c.anchor);
        EXPECT_DOUBLE_EQ(origin.y, c.origin.y) << static_cast<int>(c.anchor);
    }
}

}  // namespace
}  // namespace peakwell
