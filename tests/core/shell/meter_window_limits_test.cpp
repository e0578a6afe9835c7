#include "core/shell/meter_window_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/meters/meter_model.hpp"
#include "core/shell/meter_window.hpp"
#include "fake_window_surface.hpp"
#include "shell_test_values.hpp"

namespace peakwell {
namespace {

using shell_test::FakeWindowSurface;
using shell_test::infinity;

// Every group visible with 2 channels and a readout pitch of 29: the model
// gives maximumWidth 240, maximumControlsWidth 267, maximumStackedWidth 122,
// minimumStackedWidth 109, minimumControlsWidth 228, meterOnlyWidth 56,
// meterOnlyMinimumHeight 57, controlsThreshold 144 and a detail height of 144.
class MeterWindowLimitsTest : public ::testing::Test {
protected:
    SettingsStore store;
    MeterModel model{store, MeterTextWidths{29, 4.7, 8.9}};
    FakeWindowSurface surface;
    MeterWindow window{surface, store};

    static SizeLimits limits(ClosedRange compact, ClosedRange controls, ClosedRange stacked, ClosedRange heights,
                             double stackedThreshold) {
        return {compact, controls, stacked, heights, 144, 144, stackedThreshold};
    }
};

TEST_F(MeterWindowLimitsTest, ScreensGiveCapsOfHalfTheirSize) {
    struct Case {
        const char* name;
        DisplayScreen screen;
        SizeLimits expected;
    };
    const std::vector<Case> cases{
        // Half of 1920 × 1080: room for everything, stacking at the full 540.
        {"large", {{0, 0, 1920, 1080}, {0, 0, 1920, 1055}}, limits({56, 240}, {56, 267}, {109, 122}, {57, 540}, 540)},
        // 125 points high is below the controls threshold: never stacked.
        {"too short for the controls",
         {{0, 0, 1280, 250}, {0, 0, 1280, 225}},
         limits({56, 240}, {56, 267}, {109, 122}, {57, 125}, infinity)},
        // 100 points wide is below the stacked minimum of 109; the controls
        // may still use the visible width, up to 200.
        {"too narrow to stack",
         {{0, 0, 200, 800}, {0, 0, 200, 780}},
         limits({56, 100}, {56, 200}, {100, 100}, {57, 400}, infinity)},
        // The visible width caps the width where it is below half the screen.
        {"narrow visible area",
         {{0, 0, 1920, 1080}, {0, 0, 180, 1055}},
         limits({56, 180}, {56, 180}, {109, 122}, {57, 540}, 540)},
        // A height that is not a number counts as one point.
        {"no height",
         {{0, 0, 1920, NAN}, {0, 0, 1920, 1055}},
         limits({56, 240}, {56, 267}, {109, 122}, {1, 1}, infinity)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeSizeLimits(model, c.screen, 600), c.expected);
    }
}

TEST_F(MeterWindowLimitsTest, WithoutAScreenTheModelAndTheCurrentMaximumHeightCap) {
    EXPECT_EQ(computeSizeLimits(model, std::nullopt, 600), limits({56, 240}, {56, 267}, {109, 122}, {57, 600}, 600));
    EXPECT_EQ(computeSizeLimits(model, std::nullopt, 0.5), limits({56, 240}, {56, 267}, {109, 122}, {1, 1}, infinity));
    EXPECT_EQ(computeSizeLimits(model, std::nullopt, NAN), limits({56, 240}, {56, 267}, {109, 122}, {1, 1}, infinity));
}

TEST_F(MeterWindowLimitsTest, TheModelsDetailHeightAndThresholdGoIntoTheLimits) {
    // Input 10 and playback 3 take two banks: controls from 114, detail height 170.
    store.setObject(MeterModel::visibleGroupsKey, std::vector<std::string>{"Input", "Playback"});
    MeterModel twoBanks{store, MeterTextWidths{29, 4.7, 8.9}};
    twoBanks.select(10, ChannelGroup::input);
    twoBanks.select(3, ChannelGroup::playback);
    const auto computed = computeSizeLimits(twoBanks, std::nullopt, 600);
    EXPECT_EQ(computed.controlsThreshold, 114);
    EXPECT_EQ(computed.detailHeight, 170);
    EXPECT_EQ(computed.heights, (ClosedRange{74, 600}));
}

TEST_F(MeterWindowLimitsTest, ApplyInstallsTheLimitsAndHandsOverOnlyANewThreshold) {
    std::vector<double> thresholds;
    const auto subscription =
        model.stackedHeightThreshold().stream().sink([&](const double& value) { thresholds.push_back(value); });
    ASSERT_EQ(thresholds, std::vector<double>{infinity});

    const DisplayScreen large{{0, 0, 1920, 1080}, {0, 0, 1920, 1055}};
    applySizeLimits(window, large, model);
    ASSERT_TRUE(window.panelSizeLimits());
    EXPECT_EQ(*window.panelSizeLimits(), limits({56, 240}, {56, 267}, {109, 122}, {57, 540}, 540));
    EXPECT_EQ(surface.sizeCalls, (std::vector<FakeWindowSurface::SizeCall>{FakeWindowSurface::minimum({0, 0}),
                                                                           FakeWindowSurface::maximum({267, 540}),
                                                                           FakeWindowSurface::minimum({56, 57})}));
    EXPECT_EQ(thresholds, (std::vector<double>{infinity, 540}));

    // The same screen again: the window and the model are left alone.
    applySizeLimits(window, large, model);
    EXPECT_EQ(surface.sizeCalls.size(), 3u);
    EXPECT_EQ(thresholds.size(), 2u);

    // A short screen makes stacking impossible again.
    applySizeLimits(window, DisplayScreen{{0, 0, 1280, 250}, {0, 0, 1280, 225}}, model);
    EXPECT_EQ(window.panelSizeLimits()->stackedThreshold, infinity);
    EXPECT_EQ(thresholds, (std::vector<double>{infinity, 540, infinity}));
}

TEST_F(MeterWindowLimitsTest, ApplyWithoutAScreenReadsTheWindowsMaximumHeight) {
    surface.currentMaximumSize = {1000, 450};
    applySizeLimits(window, std::nullopt, model);
    EXPECT_EQ(*window.panelSizeLimits(), limits({56, 240}, {56, 267}, {109, 122}, {57, 450}, 450));
    EXPECT_EQ(model.stackedHeightThreshold().get(), 450);
}

}  // namespace
}  // namespace peakwell
