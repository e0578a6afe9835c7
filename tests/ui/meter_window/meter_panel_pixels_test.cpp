// The meter panel as the program really draws it: screenshots of its window
// under an X server of the test's own, compared pixel by pixel with what the
// core's geometry and the documented colours say, at one and at two device
// pixels per point.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/platform/geometry_text.hpp"
#include "expected_colors.hpp"
#include "expected_panel.hpp"
#include "meter_window_session.hpp"
#include "support/loopback_udp_socket.hpp"

namespace peakwell::testing {
namespace {

// A pixel wholly inside one shape has exactly its colour (give or take
// rounding to 8 bits). Where shapes share a pixel, the program's
// antialiasing and the reference's exact areas differ a little (most, some
// 15 levels, where a meter's sub-pixel corner rounding cuts a level band),
// while a shape off by a quarter pixel differs by 40 levels and more.
constexpr double pureTolerance = 2.5 / 255;
constexpr double edgeTolerance = 0.07;
// Glyphs are compared with their neighbourhood (they may shift by a
// fraction of a pixel), so their colours can be held tighter.
constexpr double textTolerance = 0.03;

struct PanelCase {
    const char* name;
    std::function<void(SettingsStore&)> settings;
    MeterReadouts readouts;
    bool stacked;
};

void channelsPerGroup(SettingsStore& store, int count) {
    for (const char* group : {"Input", "Playback", "Output"}) store.setInteger(std::string("channels.") + group, count);
}

const PanelCase panelCases[] = {
    // The launch size with eight channels a group: meters, numbers and
    // fader markers only; no scale and no device name.
    {"EightChannelsAtLaunchSize", [](SettingsStore& s) { channelsPerGroup(s, 8); }, MeterReadouts::channelNumbers,
     false},
    // Taller: full readouts with the scale and the device-name line.
    {"FourInputsTaller",
     [](SettingsStore& s) {
         s.setInteger("channels.Input", 4);
         s.setObject("meterWindowFrame", rectText(Rect{200, 200, 480, 300}));
     },
     MeterReadouts::full, false},
    // A saved frame taller than the screen allows: the window takes the
    // full allowed height, where the groups stack.
    {"StackedAtFullHeight",
     [](SettingsStore& s) {
         s.setInteger("channels.Input", 8);
         s.setInteger("channels.Playback", 4);
         s.setInteger("channels.Output", 2);
         s.setObject("meterWindowFrame", rectText(Rect{100, 40, 900, 760}));
     },
     MeterReadouts::full, true},
};

class MeterPanelPixels : public ::testing::TestWithParam<std::tuple<PanelCase, int>> {};

TEST_P(MeterPanelPixels, ShowsTheComposedPanelWithItsColours) {
    // Plain names, not a structured binding: lambdas below capture them.
    const PanelCase& panelCase = std::get<0>(GetParam());
    const int scale = std::get<1>(GetParam());
    MeterWindowSession session({.scale = scale, .settings = panelCase.settings});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.launch()) << "no meter window";
    ExpectedPanel expected([&](SettingsStore& s) { session.fillSettings(s); }, session.screen());

    XDesktop::Geometry geometry;
    MeterPanelPicture picture;
    QImage shot;
    ReferenceCanvas::Comparison comparison;
    std::optional<ReferenceCanvas> reference;
    // The first readings and fader answers take a moment to arrive, and a
    // fader that just arrived is drawn as moving for a quarter second.
    waitUntil(
        [&] {
            const auto current = session.windowGeometry();
            if (!current) return false;
            geometry = *current;
            picture = expected.picture(
                {static_cast<double>(geometry.width) / scale, static_cast<double>(geometry.height) / scale});
            reference.emplace(expected.reference(picture, scale));
            shot = session.screenshot(geometry, "panel");
            comparison = reference->compare(shot, pureTolerance, edgeTolerance, textTolerance);
            return comparison.mismatchCount == 0;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(reference);
    session.keepImage(reference->expectation(), "reference");

    // The case shows what it is meant to show.
    ASSERT_EQ(picture.layout.readouts, panelCase.readouts);
    ASSERT_EQ(picture.stacked, panelCase.stacked);
    ASSERT_EQ(picture.deviceName.has_value(), panelCase.readouts == MeterReadouts::full);
    const auto input1 = std::find_if(picture.strips.begin(), picture.strips.end(), [](const PlacedMeterStrip& placed) {
        return placed.strip.group == ChannelGroup::input && placed.strip.number == 1;
    });
    ASSERT_NE(input1, picture.strips.end());
    // −1 dBFS reaches the red band; the peak line and the fader marker are drawn.
    ASSERT_GT((*input1->strip.level + 60) / 60, expected_color::yellowBandEnd);
    ASSERT_TRUE(input1->strip.meter(input1->frame.size()).peakLine);
    ASSERT_TRUE(input1->strip.meter(input1->frame.size()).faderMarker);

    EXPECT_EQ(comparison.mismatchCount, 0) << comparison.describe();

    if (scale > 1) {
        // Sharp, not scaled up: the same panel drawn at one pixel per point
        // and enlarged fails this very comparison (at every edge that does
        // not fall on a whole point, and in the glyphs), where the
        // screenshot passed.
        const QImage enlarged = expected.reference(picture, 1).expectation().scaled(shot.size());
        const auto blurred = reference->compare(enlarged, pureTolerance, edgeTolerance, textTolerance);
        EXPECT_GT(blurred.mismatchCount, 100) << "the comparison cannot tell a sharp panel from an enlarged one";
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<PanelCase, int>>& info) {
    return std::string(std::get<0>(info.param).name) + "_x" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterPanelPixels,
                         ::testing::Combine(::testing::ValuesIn(panelCases), ::testing::Values(1, 2)), caseName);

// With every group hidden the panel shows only its "View Channels" button,
// centred; ticking a group in its menu brings that group's meters back.
TEST(MeterPanelWithoutGroups, ViewChannelsButtonShowsAGroupAgain) {
    const auto noGroup = [](SettingsStore& s) { s.setObject("visibleChannelGroups", std::vector<std::string>{}); };
    MeterWindowSession session({.scale = 1, .settings = noGroup});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.launch()) << "no meter window";
    const auto geometry = session.windowGeometry();
    ASSERT_TRUE(geometry);
    const Size size{static_cast<double>(geometry->width), static_cast<double>(geometry->height)};

    ExpectedPanel empty([&](SettingsStore& s) { session.fillSettings(s); }, session.screen());
    MeterPanelPicture bare = empty.picture(size);
    ASSERT_TRUE(bare.viewChannelsButton);
    ASSERT_TRUE(bare.strips.empty());
    bare.viewChannelsButton.reset();
    const ReferenceCanvas panelOnly = empty.reference(bare, 1);

    // Whatever differs from the bare panel is the button.
    int left = geometry->width, top = geometry->height, right = -1, bottom = -1, brightest = 0;
    QImage shot;
    waitUntil(
        [&] {
            shot = session.screenshot(*geometry, "empty");
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb a = shot.pixel(x, y);
                    const QRgb b = panelOnly.expected(x, y);
                    if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))}) <= edgeTolerance * 255) {
                        continue;
                    }
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    brightest = std::max(brightest, qGray(a));
                }
            }
            return right >= 0;
        },
        std::chrono::seconds(10));
    ASSERT_GE(right, 0) << "nothing but the bare panel is shown";
    // The button is centred; what it draws (its title and, to the right,
    // its menu indicator) is a little lopsided within it.
    EXPECT_NEAR((left + right + 1) / 2.0, size.width / 2, 4) << "the button is not centred across";
    EXPECT_NEAR((top + bottom + 1) / 2.0, size.height / 2, 1.5) << "the button is not centred down";
    EXPECT_GT(brightest, 128) << "no readable title on the button";

    // Its menu: the first toggle is Input.
    const auto& desktop = session.desktop();
    ASSERT_TRUE(desktop.movePointer(geometry->x + geometry->width / 2, geometry->y + geometry->height / 2));
    ASSERT_TRUE(desktop.click());
    ASSERT_TRUE(
        waitUntil([&] { return desktop.visibleWindowsOfClass("^peakwell$").size() >= 2; }, std::chrono::seconds(5)))
        << "no menu opened";
    ASSERT_TRUE(desktop.key("Down"));
    ASSERT_TRUE(desktop.key("Return"));

    EXPECT_TRUE(waitUntil(
        [&] {
            return session.savedSettings().stringArrayForKey("visibleChannelGroups") ==
                   std::vector<std::string>{"Input"};
        },
        std::chrono::seconds(5)));
    ExpectedPanel input(
        [&](SettingsStore& s) {
            session.fillSettings(s);
            s.setObject("visibleChannelGroups", std::vector<std::string>{"Input"});
        },
        session.screen());
    ReferenceCanvas::Comparison comparison;
    waitUntil(
        [&] {
            const auto now = session.windowGeometry();
            if (!now) return false;
            const MeterPanelPicture picture =
                input.picture({static_cast<double>(now->width), static_cast<double>(now->height)});
            if (picture.strips.empty()) return false;
            comparison = input.reference(picture, 1)
                             .compare(session.screenshot(*now, "input"), pureTolerance, edgeTolerance, textTolerance);
            return comparison.mismatchCount == 0;
        },
        std::chrono::seconds(10));
    EXPECT_GT(comparison.checked, 0);
    EXPECT_EQ(comparison.mismatchCount, 0) << comparison.describe();
}

}  // namespace
}  // namespace peakwell::testing
