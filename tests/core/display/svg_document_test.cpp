/*
 * Compares the complete SVG text written for a small drawing, and checks that text or clips in a
 * drawing leave it without a document.
 */
#include "core/display/svg_document.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

TEST(SvgDocument, WritesEachFillAsAShapeInPaintingOrder) {
    // Colour components become bytes by rounding: 0.085 * 255 = 21.675 gives 22, hex 16. Only the
    // triangle, with alpha 0.25, gets a fill-opacity.
    const DisplayList drawing = {
        FillRoundedRect{{1, 1, 14, 14}, 2.8, {0.085, 0.095, 0.105, 1}},
        FillRect{{2.5, 3, 3, 10.125}, {0.11, 0.78, 0.37, 1}},
        FillTriangle{{Point{0, 0}, Point{4, 0}, Point{2, 3.5}}, {1, 1, 1, 0.25}},
    };
    EXPECT_EQ(svgDocument(drawing, {16, 16}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"16\" height=\"16\" "
              "viewBox=\"0 0 16 16\">\n"
              "  <rect x=\"1\" y=\"1\" width=\"14\" height=\"14\" rx=\"2.8\" fill=\"#16181b\"/>\n"
              "  <rect x=\"2.5\" y=\"3\" width=\"3\" height=\"10.125\" fill=\"#1cc75e\"/>\n"
              "  <polygon points=\"0,0 4,0 2,3.5\" fill=\"#ffffff\" fill-opacity=\"0.25\"/>\n"
              "</svg>\n");
}

TEST(SvgDocument, HasNoFormForTextOrClips) {
    const Color white{1, 1, 1, 1};
    // Each of these drawings also holds a plain rectangle, so one unsupported item rejects the
    // whole drawing.
    EXPECT_FALSE(svgDocument({FillRect{{0, 0, 1, 1}, white}, DrawText{"-6", {}, white, {0, 0}}}, {8, 8}));
    EXPECT_FALSE(svgDocument({PushClip{{0, 0, 4, 4}, 1}, FillRect{{0, 0, 1, 1}, white}, PopClip{}}, {8, 8}));
    // An empty drawing contains nothing unsupported and still yields a document.
    EXPECT_TRUE(svgDocument({}, {8, 8}));
}

}  // namespace
}  // namespace peakwell
