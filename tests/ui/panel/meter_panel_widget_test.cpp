#include "qt/panel/meter_panel_widget.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QBackingStore>
#include <QThread>
#include <QWindow>
#include <QToolButton>
#include <memory>
#include <utility>
#include <vector>

#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/platform/qt_values.hpp"

namespace peakwell::ui {
namespace {

// Collects the regions the panel painted, through Qt or past it, and counts
// the paints.
struct PaintRegions {
    QRegion region;
    int paints = 0;

    void watch(MeterPanelWidget& panel) {
        QObject::connect(&panel, &MeterPanelWidget::painted, [this](const QRegion& painted) {
            region += painted;
            ++paints;
        });
    }
};

// Every channel of three groups at a level, peak and fader of its own.
ReadingsMap stillReadings(int channels) {
    ReadingsMap readings;
    for (const ChannelGroup group : channel_group::allCases) {
        for (int channel = 0; channel < channels; ++channel) {
            const double level = -50.0 + 5.5 * channel + static_cast<int>(group);
            readings[group][channel] = MeterReading{level, level + 4, -3.0 * channel, 0};
        }
    }
    return readings;
}

struct PanelSize {
    const char* name;
    int width;
    int height;
    int channels;
    MeterReadouts readouts;
};

// A panel of `channels` per group on screen, showing the still readings,
// its paints watched. Time stands still for the feed: a fader that moved
// stays moving, so nothing changes between painting and comparing.
struct ShownPanel {
    ShownPanel(int width, int height, int channels)
        : model(withChannels(defaults, channels), MeterTextWidths{33, 4.7, 9.1}), readings(stillReadings(channels)) {
        painted.watch(panel);
        panel.resize(width, height);
        feed->update(readings);
        panel.show();
        // An X server maps the window a round trip or two later; until then
        // nothing is painted.
        for (int wait = 0; wait < 400 && !panel.windowHandle()->isExposed(); ++wait) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        settle();
    }

    // The model reads its channel counts when it is made.
    static SettingsStore& withChannels(SettingsStore& defaults, int channels) {
        for (const char* group : {"Input", "Playback", "Output"}) {
            defaults.setInteger(std::string("channels.") + group, channels);
        }
        return defaults;
    }

    static void settle() {
        for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    }

    VirtualMainLoop loop;
    SettingsStore defaults;
    MeterModel model;
    std::shared_ptr<MeterFeed> feed = MeterFeed::create(loop);
    FontCatalog fonts{96};
    MeterPanelWidget panel{model, *feed, fonts};
    PaintRegions painted;
    ReadingsMap readings;
};

class MeterPanelRepaint : public testing::TestWithParam<PanelSize> {
protected:
    // The pixels on screen that differ from a full repaint of the same state.
    static int mismatchesWithFullRepaint(MeterPanelWidget& panel) {
        const QImage onScreen =
            panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage full = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (onScreen.size() != full.size()) return full.width() * full.height();
        int mismatches = 0;
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) mismatches += onScreen.pixel(x, y) != full.pixel(x, y) ? 1 : 0;
        }
        return mismatches;
    }
};

// One meter moves among still ones, through every band, a vanishing bar and
// a peak line, its readouts and its fader marker: after each step the
// window, where the panel painted only what changed over what it showed
// before, equals a full repaint of the same state pixel by pixel.
TEST_P(MeterPanelRepaint, PaintingOnlyWhatChangedLeavesTheWindowAsAFullRepaint) {
    const PanelSize& size = GetParam();
    ShownPanel shown(size.width, size.height, size.channels);
    MeterPanelWidget& panel = shown.panel;
    PaintRegions& painted = shown.painted;
    ReadingsMap& readings = shown.readings;
    MeterFeed& feed = *shown.feed;
    ASSERT_EQ(panel.picture().layout.readouts, size.readouts);

    const std::vector<MeterReading> steps = {
        {-40.0, -36.0, -12.0, 0}, {-8.0, -3.0, -12.0, 0},  {-1.0, -1.0, 4.0, 0},    {-0.2, 2.0, 6.0, 0},
        {-75.0, -60.0, 4.0, 0},   {-30.0, -6.5, -70.0, 0}, {-30.0, -6.0, -70.0, 0}, {-29.9, -6.0, -70.0, 0},
    };
    for (const MeterReading& step : steps) {
        SCOPED_TRACE(testing::Message() << "level " << *step.level << ", peak " << *step.peak);
        readings[ChannelGroup::playback][1] = step;
        painted.region = QRegion();
        feed.update(readings);
        ShownPanel::settle();

        // Only part of the window was painted again.
        ASSERT_FALSE(painted.region.isEmpty());
        const QRect whole = panel.rect();
        EXPECT_LT(painted.region.boundingRect().width() * painted.region.boundingRect().height(),
                  whole.width() * whole.height() / 2);

        EXPECT_EQ(mismatchesWithFullRepaint(panel), 0);
    }

    // Shown again from what the toolkit kept of the window, without
    // painting (as when the window is uncovered): that holds the partial
    // repaints too.
    panel.backingStore()->flush(QRegion(panel.rect()), panel.windowHandle());
    ShownPanel::settle();
    EXPECT_EQ(mismatchesWithFullRepaint(panel), 0) << "shown again from the kept copy";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MeterPanelRepaint,
                         testing::Values(PanelSize{"ChannelNumbers", 360, 230, 8, MeterReadouts::channelNumbers},
                                         PanelSize{"FullReadouts", 560, 320, 3, MeterReadouts::full}),
                         [](const testing::TestParamInfo<PanelSize>& info) { return info.param.name; });

// New readings are painted in the turn that brought them, once, however
// many strips changed, and not again on the turns that follow; readings
// that leave the picture as it was (a channel the panel does not show)
// paint nothing.
TEST(MeterPanelFrames, EachChangedFrameIsPaintedOnceInTheTurnThatBroughtIt) {
    // With readouts: a level changes a meter and the readout under it.
    ShownPanel shown(560, 320, 3);
    struct Step {
        const char* name;
        std::vector<std::pair<ChannelGroup, int>> moved;
        int paints;
    };
    const Step steps[] = {
        {"one meter", {{ChannelGroup::playback, 1}}, 1},
        {"meters in every group",
         {{ChannelGroup::input, 0}, {ChannelGroup::playback, 1}, {ChannelGroup::output, 2}},
         1},
        {"a channel not shown", {{ChannelGroup::input, 20}}, 0},
    };
    double level = -20;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        level += 7.5;
        for (const auto& [group, channel] : step.moved)
            shown.readings[group][channel] = MeterReading{level, level, 0.0, 0};
        shown.painted.paints = 0;
        shown.feed->update(shown.readings);
        EXPECT_EQ(shown.painted.paints, step.paints) << "in the turn of the readings";
        ShownPanel::settle();
        EXPECT_EQ(shown.painted.paints, step.paints) << "after the turns that follow";
    }
}

// The "View Channels" button, with its style sheet, is made only when the
// panel first has no group to show, and then takes its own natural size
// in the picture and on screen.
TEST(MeterPanelViewChannelsButton, IsMadeOnlyWhenNoGroupIsShown) {
    ShownPanel shown(360, 230, 3);
    EXPECT_EQ(shown.panel.findChild<QToolButton*>(), nullptr);

    for (const ChannelGroup group : channel_group::allCases) shown.model.setVisible(false, group);
    ShownPanel::settle();
    const auto* button = shown.panel.findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    ASSERT_TRUE(shown.panel.picture().viewChannelsButton);
    const Rect frame = shown.panel.picture().viewChannelsButton->frame;
    EXPECT_EQ(QSize(static_cast<int>(frame.width), static_cast<int>(frame.height)), button->sizeHint());
    EXPECT_EQ(button->geometry(), enclosingRect(frame));
}

}  // namespace
}  // namespace peakwell::ui
