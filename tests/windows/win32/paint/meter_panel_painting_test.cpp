// The meter panel painted with GDI+ into a bitmap, looked at where the
// core's geometry puts a loud level, a silent channel and a held peak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>

#include "core/display/meter_palette.hpp"
#include "core/display/meter_panel.hpp"
#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "win32/paint/display_list_painter.hpp"
#include "win32/paint/gdiplus_fonts.hpp"
#include "win32/paint/gdiplus_session.hpp"

namespace peakwell::win32 {
namespace {

// Channels run from 0 to 255 and are kept as doubles, so that palette colours are compared without
// being rounded first.
struct Rgb {
    double red, green, blue;
};

// Scales the core's 0 to 1 channels to the bitmap's range and drops alpha, so an expected colour
// is treated as opaque.
Rgb rgb(const Color& color) { return {color.red * 255, color.green * 255, color.blue * 255}; }

// Floors the coordinates to name the pixel that contains the point: y = 10.7 reads row 10. The
// point must already be scaled to bitmap pixels.
Rgb pixel(Gdiplus::Bitmap& bitmap, double x, double y) {
    Gdiplus::Color color;
    bitmap.GetPixel(static_cast<INT>(std::floor(x)), static_cast<INT>(std::floor(y)), &color);
    return {double(color.GetR()), double(color.GetG()), double(color.GetB())};
}

// How far `seen` lies from `from` towards `to`: 0 is `from`, 1 is `to`.
double towards(const Rgb& seen, const Color& from, const Color& to) {
    // Projects the step from `from` to `seen` onto the line between the two colours and divides by
    // that line's squared length. The result is not clamped, and the two colours must differ or
    // the divisor is zero.
    const Rgb a = rgb(from), b = rgb(to);
    const double dr = b.red - a.red, dg = b.green - a.green, db = b.blue - a.blue;
    return ((seen.red - a.red) * dr + (seen.green - a.green) * dg + (seen.blue - a.blue) * db) /
           (dr * dr + dg * dg + db * db);
}

bool matches(const Rgb& seen, const Color& expected) {
    // Two steps of 255 per channel absorb the rounding of colour conversion, yet stay too small to
    // let a half-covered pixel pass as a full one.
    const Rgb want = rgb(expected);
    return std::abs(seen.red - want.red) <= 2 && std::abs(seen.green - want.green) <= 2 &&
           std::abs(seen.blue - want.blue) <= 2;
}

// The input strip of a channel (numbered from 1).
const PlacedMeterStrip& inputStrip(const MeterPanelPicture& picture, int number) {
    // The reference points into `picture`, which has to outlive it. A missing strip throws, so the
    // test fails there instead of measuring the wrong place.
    for (const auto& placed : picture.strips) {
        if (placed.strip.group == ChannelGroup::input && placed.strip.number == number) return placed;
    }
    throw std::runtime_error("no such strip");
}

// The parameter is the number of bitmap pixels per unit of the core's geometry.
class MeterPanelPainting : public testing::TestWithParam<double> {};

TEST_P(MeterPanelPainting, LevelsSilenceAndHeldPeaksWhereTheCoreDrawsThem) {
    const double scale = GetParam();
    // Declared ahead of the fonts and the bitmap so that it is destroyed after them; GDI+ objects
    // must be gone before GDI+ shuts down.
    const GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.started());
    const GdiplusFonts fonts;

    VirtualMainLoop loop;
    SettingsStore defaults;
    defaults.setInteger("channels.Input", 4);
    MeterModel model(defaults, MeterTextWidths::measure(fonts));
    const auto feed = MeterFeed::create(loop);
    ReadingsMap readings;
    // The keys here count from 0 while inputStrip() counts from 1, so key 0 is read back below as
    // strip 1.
    readings[ChannelGroup::input][0] = MeterReading{-0.5, 0.0, 0.0, 0};
    readings[ChannelGroup::input][1] = MeterReading{std::nullopt, std::nullopt, 0.0, 0};
    readings[ChannelGroup::input][2] = MeterReading{-40.0, -9.0, 0.0, 0};
    feed->update(readings);
    const Size size{420, 240};
    const MeterPanelPicture picture = MeterPanel::compose(model, *feed, size);

    // Rounding up keeps a partly covered last row or column inside the bitmap. At scale 1.5 the
    // panel's 420 by 240 becomes 630 by 360.
    Gdiplus::Bitmap bitmap(static_cast<INT>(std::ceil(size.width * scale)),
                           static_cast<INT>(std::ceil(size.height * scale)), PixelFormat32bppPARGB);
    {
        // The enclosing scope destroys the Graphics before the bitmap is saved or sampled, so no
        // drawing is still pending in it.
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        DisplayListPainter::prepare(graphics, scale);
        DisplayListPainter(fonts).paint(graphics, picture);
    }
    // The picture is saved only when the variable is set, under a name that carries the scale,
    // such as panel-150.png for 1.5, so the runs don't overwrite each other.
    if (const char* folder = std::getenv("PEAKWELL_PICTURES")) {
        CLSID png{};
        CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
        const std::wstring path = std::wstring(folder, folder + std::strlen(folder)) + L"\\panel-" +
                                  std::to_wstring(static_cast<int>(scale * 100)) + L".png";
        bitmap.Save(path.c_str(), &png, nullptr);
    }

    // The loud channel's bar is green low down, red at its top.
    const PlacedMeterStrip& loud = inputStrip(picture, 1);
    // The meter's rectangles are relative to the strip, so each sample adds the frame's origin
    // first and multiplies by the scale last.
    const auto loudMeter = loud.strip.meter(loud.frame.size());
    ASSERT_TRUE(loudMeter.levelBar);
    const double loudX = (loud.frame.x + loudMeter.track.midX()) * scale;
    EXPECT_TRUE(
        matches(pixel(bitmap, loudX, (loud.frame.y + loudMeter.track.maxY() - 4) * scale), meter_palette::levelGreen));
    EXPECT_TRUE(matches(pixel(bitmap, loudX, (loud.frame.y + loudMeter.levelBar->minY() + 1.5) * scale),
                        meter_palette::levelRed));

    // The silent channel's track is empty from bottom to top.
    const PlacedMeterStrip& silent = inputStrip(picture, 2);
    const auto silentMeter = silent.strip.meter(silent.frame.size());
    EXPECT_FALSE(silentMeter.levelBar);
    // The fractions count down from the track's top, since y grows downwards.
    for (const double at : {0.1, 0.5, 0.9}) {
        EXPECT_TRUE(matches(pixel(bitmap, (silent.frame.x + silentMeter.track.midX()) * scale,
                                  (silent.frame.y + silentMeter.track.minY() + at * silentMeter.track.height) * scale),
                            meter_palette::trackBackground))
            << "at " << at;
    }

    // The quiet channel's held peak is a line well above its bar, over the
    // empty track.
    const PlacedMeterStrip& quiet = inputStrip(picture, 3);
    const auto quietMeter = quiet.strip.meter(quiet.frame.size());
    ASSERT_TRUE(quietMeter.peakLine);
    const double quietX = (quiet.frame.x + quietMeter.track.midX()) * scale;
    const double lineTop = (quiet.frame.y + quietMeter.peakLine->minY()) * scale;
    const double lineBottom = (quiet.frame.y + quietMeter.peakLine->maxY()) * scale;
    // At a fractional position antialiasing spreads the line over neighbouring rows, so the
    // strongest row counts. A line from 10.5 to 12 is sampled in rows 10 and 11, where row 10 is
    // only half covered.
    double strongest = 0;
    for (double y = std::floor(lineTop); y < lineBottom; y += 1) {
        strongest = std::max(
            strongest, towards(pixel(bitmap, quietX, y), meter_palette::trackBackground, meter_palette::peakLine));
    }
    EXPECT_GT(strongest, 0.35);
    // Four units above and below, the line's blur has ended, so plain track there shows that the
    // peak is a thin line and not a filled bar.
    EXPECT_TRUE(matches(pixel(bitmap, quietX, lineTop - 4 * scale), meter_palette::trackBackground));
    EXPECT_TRUE(matches(pixel(bitmap, quietX, lineBottom + 4 * scale), meter_palette::trackBackground));
}

INSTANTIATE_TEST_SUITE_P(Scales, MeterPanelPainting, testing::Values(1.0, 1.5, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             // The suffix has to be made of letters and digits for GoogleTest,
                             // hence Percent150 rather than 1.5.
                             return "Percent" + std::to_string(static_cast<int>(info.param * 100));
                         });

}  // namespace
}  // namespace peakwell::win32
