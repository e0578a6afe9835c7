#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/display/draw_command.hpp"
#include "qt/panel/display_list_painter.hpp"
#include "qt/platform/font_catalog.hpp"

namespace peakwell::ui {
namespace {

QImage painted(const DisplayListPainter& painter, const DrawText& text) {
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter onto(&image);
    painter.paint(onto, DisplayList{DrawCommand{text}});
    return image;
}

DrawText text(const char* string, TextFont font, double maxWidth) {
    DrawText result;
    result.text = string;
    result.font = font;
    result.color = Color{1, 1, 1, 1};
    result.position = {60, 20};
    result.maxWidth = maxWidth;
    result.minimumScaleFactor = 0.5;
    return result;
}

// The painter keeps texts it has laid out; the same string in another font
// or width is laid out on its own, so a painter that has drawn many texts
// draws each one as a fresh painter does (drawn twice: the second time from
// its kept glyphs).
TEST(DisplayListPainter, KeptTextsLookAsTheyDidWhenFirstLaidOut) {
    const FontCatalog fonts(96);
    const DrawText variants[] = {
        text("-17.4", TextFont::system(9), 100),      text("-17.4", TextFont::system(16, FontWeight::semibold), 100),
        text("-17.4", TextFont::monospaced(12), 100), text("-17.4", TextFont::system(16), 20),
        text("-17.4", TextFont::system(16), 100),
    };
    const DisplayListPainter shared(fonts);
    for (int pass = 0; pass < 2; ++pass) {
        for (const DrawText& variant : variants) {
            SCOPED_TRACE(::testing::Message()
                         << "pass " << pass << ", size " << variant.font.size << ", width " << variant.maxWidth);
            EXPECT_EQ(painted(shared, variant), painted(DisplayListPainter(fonts), variant));
        }
    }
}

}  // namespace
}  // namespace peakwell::ui
