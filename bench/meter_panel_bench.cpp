// Composing the meter panel: the whole picture for 3 groups of 24 channels,
// measured against two plain peers of the same size in the same run: copying
// the readings map the picture is built from, and filling a display list
// with as many plain rectangles as the panel's display list holds commands.
//
// The "frame_%" counter is the share of one 1/30 s frame that one iteration takes.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/display/meter_panel.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/text_metrics.hpp"

namespace {

using namespace peakwell;

struct PanelScene {
    SettingsStore settings;
    MeterModel model{settings, FixedAdvanceTextMetrics{0.6}};
    ReadingsMap readings;
    MeterFeed::MotionMap motion;

    explicit PanelScene(bool stacked) {
        for (const ChannelGroup group : channel_group::allCases) {
            model.select(MeterModel::displayLimit, group);
            for (int channel = 0; channel < MeterModel::displayLimit; ++channel) {
                const double level = -3.0 - channel * 2.1 - channel_group::index(group);
                readings[group][channel] = MeterReading{level, level + 2, -5.0 + channel * 0.5, 1000.7};
                if (channel % 5 == 0) motion[group][channel] = 1000.2;
            }
        }
        model.setDeviceName("Fireface UFX III (24031234)");
        if (stacked) model.setStackedHeightThreshold(300);
    }
};

void setFrameShare(benchmark::State& state) {
    // Rate counters divide by the elapsed time; inverted, this is
    // 3000 × seconds per iteration, i.e. the percentage of a 1/30 s frame.
    state.counters["frame_%"] = benchmark::Counter(static_cast<double>(state.iterations()) / 3000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

Size sizeOf(const benchmark::State& state) {
    return {static_cast<double>(state.range(0)), static_cast<double>(state.range(1))};
}

void BM_ComposePanel_Peakwell(benchmark::State& state) {
    const PanelScene scene(state.range(2) != 0);
    const Size size = sizeOf(state);
    std::size_t strips = 0;
    for (auto _ : state) {
        auto picture = MeterPanel::compose(scene.model, scene.readings, scene.motion, size);
        strips = picture.strips.size();
        benchmark::DoNotOptimize(picture);
    }
    state.counters["strips"] = static_cast<double>(strips);
    setFrameShare(state);
}

// The painter's way: the display list is rebuilt into the buffer of the
// previous frame, whose capacity stays.
void BM_ComposePanelDisplayList_Peakwell(benchmark::State& state) {
    const PanelScene scene(state.range(2) != 0);
    const Size size = sizeOf(state);
    DisplayList list;
    for (auto _ : state) {
        list.clear();
        MeterPanel::compose(scene.model, scene.readings, scene.motion, size).appendDisplayList(list);
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = static_cast<double>(list.size());
    setFrameShare(state);
}

// A new display list every time (fresh memory for every frame).
void BM_ComposePanelFreshDisplayList_Peakwell(benchmark::State& state) {
    const PanelScene scene(state.range(2) != 0);
    const Size size = sizeOf(state);
    std::size_t commands = 0;
    for (auto _ : state) {
        auto list = MeterPanel::compose(scene.model, scene.readings, scene.motion, size).displayList();
        commands = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["commands"] = static_cast<double>(commands);
    setFrameShare(state);
}

void BM_CopyReadings_Peer(benchmark::State& state) {
    const PanelScene scene(false);
    for (auto _ : state) {
        ReadingsMap copy = scene.readings;
        benchmark::DoNotOptimize(copy);
    }
    setFrameShare(state);
}

// As many plain rectangles as the panel's display list has commands, into
// a reused buffer like BM_ComposePanelDisplayList_Peakwell.
void BM_PlainRectList_Peer(benchmark::State& state) {
    const PanelScene scene(state.range(2) != 0);
    const std::size_t count =
        MeterPanel::compose(scene.model, scene.readings, scene.motion, sizeOf(state)).displayList().size();
    DisplayList list;
    for (auto _ : state) {
        list.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const double x = static_cast<double>(i);
            list.push_back(FillRect{{x, x * 0.5, 3, 40}, Color{0.1, 0.2, 0.3, 1}});
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = static_cast<double>(count);
    setFrameShare(state);
}

// Arguments: width, height, stacked.
void panelSizes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"w", "h", "stacked"});
    bench->Args({360, 230, 0});
    bench->Args({800, 600, 0});
    bench->Args({800, 600, 1});
}

BENCHMARK(BM_ComposePanel_Peakwell)->Apply(panelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposePanelDisplayList_Peakwell)->Apply(panelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposePanelFreshDisplayList_Peakwell)->Apply(panelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRectList_Peer)->Apply(panelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyReadings_Peer)->Unit(benchmark::kMicrosecond);

}  // namespace
