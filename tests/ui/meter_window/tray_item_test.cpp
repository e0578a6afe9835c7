#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <thread>

#include "core/display/menu_bar_meter_row.hpp"
#include "meter_window_session.hpp"

namespace peakwell::testing {
namespace {

// The tray runs along the top right of the screen; the program's item sits in it.
constexpr int trayWidth = 200;
constexpr int trayHeight = 24;

struct TrayPixels {
    int green = 0;  // pixels of the live meters' green
    int dark = 0;   // pixels of the icon's bars (the desktop's text colour, black here)
};

TrayPixels countTray(const QImage& tray) {
    const QColor green = QColor::fromRgbF(MenuBarMeterRow::green.red, MenuBarMeterRow::green.green,
                                          MenuBarMeterRow::green.blue);
    TrayPixels counts;
    for (int y = 0; y < tray.height(); ++y) {
        for (int x = 0; x < tray.width(); ++x) {
            const QColor pixel = tray.pixelColor(x, y);
            if (std::abs(pixel.red() - green.red()) <= 2 && std::abs(pixel.green() - green.green()) <= 2 &&
                std::abs(pixel.blue() - green.blue()) <= 2) {
                ++counts.green;
            }
            if (pixel.red() < 16 && pixel.green() < 16 && pixel.blue() < 16) ++counts.dark;
        }
    }
    return counts;
}

// Polls the tray until `done` holds for its pixels, up to 10 seconds.
TrayPixels waitForTray(MeterWindowSession& session, const std::function<bool(const TrayPixels&)>& done) {
    TrayPixels last;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const XDesktop::Geometry area{MeterWindowSession::screenWidth - trayWidth, 0, trayWidth, trayHeight};
        last = countTray(session.screenshot(area, "tray"));
        if (done(last)) return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return last;
}

struct TrayCase {
    const char* name;
    std::function<void(SettingsStore&)> settings;
    bool liveMeters;
};

class TrayItemTest : public ::testing::TestWithParam<TrayCase> {};

TEST_P(TrayItemTest, ShowsLiveMetersOrTheIcon) {
    const TrayCase& trayCase = GetParam();
    MeterWindowSession session({.tray = true, .settings = trayCase.settings});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.launch()) << "no meter window";
    if (trayCase.liveMeters) {
        const TrayPixels pixels = waitForTray(session, [](const TrayPixels& p) { return p.green >= 20; });
        EXPECT_GE(pixels.green, 20) << "the levels of the stand-in mixer show green in the tray";
    } else {
        // The icon: three bars in the text colour, and no meters.
        const TrayPixels pixels = waitForTray(session, [](const TrayPixels& p) { return p.dark >= 40; });
        EXPECT_GE(pixels.dark, 40) << "the icon's bars";
        EXPECT_EQ(pixels.green, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TrayItemTest,
    ::testing::Values(TrayCase{"LiveMeters", {}, true},
                      TrayCase{"LiveMetersSwitchedOff",
                               [](SettingsStore& s) { s.setBool("menuBarShowsLiveMeters", false); }, false},
                      TrayCase{"EveryGroupHidden",
                               [](SettingsStore& s) { s.setObject("visibleChannelGroups", std::vector<std::string>{}); },
                               false}),
    [](const ::testing::TestParamInfo<TrayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace peakwell::testing
