#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "core/display/menu_bar_meter_row.hpp"
#include "core/display/tray_meter_icon.hpp"
#include "expected_panel.hpp"
#include "meter_window_session.hpp"
#include "qt/platform/qt_values.hpp"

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
    const QColor green = QColor::fromRgbF(0.13F, 0.74F, 0.35F);  // the live meters' green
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

// The program's icon in the tray: its one small mapped window.
std::optional<XDesktop::Geometry> trayIcon(const MeterWindowSession& session) {
    for (const auto window : session.desktop().visibleWindowsOfClass("^peakwell$")) {
        const auto geometry = session.desktop().geometry(window);
        if (geometry && geometry->width <= 32 && geometry->height <= 32) return geometry;
    }
    return std::nullopt;
}

// The image handed to a square XEmbed tray is the core's drawing for that
// tray's icon size, on whole pixels, unscaled: the screenshot of the icon
// equals the core's fills painted over the tray's own background, pixel by
// pixel.
TEST(TrayImageTest, IsTheCoresDrawingForTheTraysIconSize) {
    MeterWindowSession session({.tray = true});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.launch()) << "no meter window";
    waitForTray(session, [](const TrayPixels& p) { return p.green >= 20; });
    const auto icon = trayIcon(session);
    ASSERT_TRUE(icon) << "no tray icon";
    ASSERT_EQ(icon->width, icon->height) << "the tray offers a square icon";
    const int pixels = icon->height;

    // What the core draws for the mixer's fixed levels, with the model the
    // program builds from the same settings, in the desktop's text colour.
    ExpectedPanel expected([&](SettingsStore& store) { session.fillSettings(store); }, session.screen());
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    const MenuBarMeterRow row(expected.model(), ExpectedPanel::mixerReadings(),
                              MenuBarMeterRow::imageHeight(pixels, pixels), MenuBarMeterRow::verticalInsetFor(1.0),
                              {{text.redF(), text.greenF(), text.blueF(), 1}});
    const std::vector<FillRect> fills = TrayMeterIcon::draw(row, pixels);
    ASSERT_FALSE(fills.empty());

    const QImage shown = session.screenshot(*icon, "tray-icon");
    ASSERT_EQ(shown.size(), QSize(pixels, pixels));
    // The tray's background, at a pixel the drawing leaves empty.
    std::optional<QPoint> empty;
    for (int y = 0; y < pixels && !empty; ++y) {
        for (int x = 0; x < pixels && !empty; ++x) {
            const QPointF middle(x + 0.5, y + 0.5);
            if (std::none_of(fills.begin(), fills.end(),
                             [&](const FillRect& fill) { return ui::qtRect(fill.rect).contains(middle); }))
                empty = QPoint(x, y);
        }
    }
    ASSERT_TRUE(empty) << "the drawing leaves no pixel of the tray's own";
    QImage reference(pixels, pixels, QImage::Format_RGB32);
    reference.fill(shown.pixelColor(*empty));
    {
        QPainter painter(&reference);
        for (const FillRect& fill : fills) {
            // Whole pixels only: the icon is never scaled or smoothed.
            ASSERT_EQ(fill.rect.x, std::floor(fill.rect.x));
            ASSERT_EQ(fill.rect.width, std::floor(fill.rect.width));
            painter.fillRect(ui::qtRect(fill.rect), ui::qtColor(fill.color));
        }
    }
    session.keepImage(reference, "tray-icon-expected");
    int mismatches = 0;
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            const QColor want = reference.pixelColor(x, y);
            const QColor got = shown.pixelColor(x, y);
            if (std::abs(want.red() - got.red()) > 2 || std::abs(want.green() - got.green()) > 2 ||
                std::abs(want.blue() - got.blue()) > 2) {
                if (++mismatches <= 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": expected " << want.name().toStdString()
                                  << ", shown " << got.name().toStdString();
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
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
    ::testing::Values(
        TrayCase{"LiveMeters", {}, true},
        TrayCase{"LiveMetersSwitchedOff", [](SettingsStore& s) { s.setBool("menuBarShowsLiveMeters", false); }, false},
        TrayCase{"EveryGroupHidden",
                 [](SettingsStore& s) { s.setObject("visibleChannelGroups", std::vector<std::string>{}); }, false}),
    [](const ::testing::TestParamInfo<TrayCase>& info) { return std::string(info.param.name); });

// Dark and light panels: the static icon's bars and the live meters' marks
// stand out from the panel's own colour (GNOME's dark panel with a light
// application theme is one such setup: the text colour is dark there).
struct PanelCase {
    const char* name;
    const char* colour;  // the panel's, as trayer takes it
    QColor panel;
    bool liveMeters;
};

class TrayPanelTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(TrayPanelTest, TheImageReadsOnThePanel) {
    const PanelCase& panelCase = GetParam();
    MeterWindowSession session({.tray = true, .trayColour = panelCase.colour, .settings = [&](SettingsStore& s) {
                                    s.setBool("menuBarShowsLiveMeters", panelCase.liveMeters);
                                }});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.launch()) << "no meter window";
    if (panelCase.liveMeters) waitForTray(session, [](const TrayPixels& p) { return p.green >= 20; });
    const auto icon = trayIcon(session);
    ASSERT_TRUE(icon) << "no tray icon";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const QImage shown = session.screenshot(*icon, std::string("tray-on-") + panelCase.name);
    // The panel beside the image has the colour asked for; the marks differ
    // from it by at least half the range in lightness.
    const QImage beside = session.screenshot({icon->x - 2, icon->y, 1, icon->height}, "beside-tray-icon");
    const QColor panel = beside.pixelColor(0, icon->height / 2);
    EXPECT_LE(std::abs(panel.lightness() - panelCase.panel.lightness()), 8)
        << "not the panel's colour beside the image: " << panel.name().toStdString();
    int contrasting = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (std::abs(shown.pixelColor(x, y).lightness() - panelCase.panel.lightness()) >= 128) ++contrasting;
        }
    }
    EXPECT_GE(contrasting, panelCase.liveMeters ? 40 : 30) << "marks that stand out from the panel";
    if (panelCase.liveMeters) EXPECT_GE(countTray(shown).green, 20) << "the levels' green";
}

INSTANTIATE_TEST_SUITE_P(Panels, TrayPanelTest,
                         ::testing::Values(PanelCase{"DarkPanelIcon", "0x000000", QColor(0, 0, 0), false},
                                           PanelCase{"DarkPanelLiveMeters", "0x000000", QColor(0, 0, 0), true},
                                           PanelCase{"LightPanelIcon", "0xffffff", QColor(255, 255, 255), false},
                                           PanelCase{"LightPanelLiveMeters", "0xffffff", QColor(255, 255, 255), true}),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace peakwell::testing
