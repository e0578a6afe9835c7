// Painting the meter panel with QPainter into a raster image, the way the
// panel widget paints its window: 3 groups of 24 channels with moving
// levels, held peaks and faders, at the window's usual size (360 × 230) and
// at 800 × 600 side by side and stacked (full readouts).
//
// - BM_PaintPanel_Peakwell: the whole picture per iteration (a resize, the
//   first frame, or a change of the model).
// - BM_PaintPanelChangedStrips_Peakwell: a readings update, painting only
//   the strips whose values changed (the paint event's region), with 5 of
//   6 channels changing (the stand-in mixer's signal: one channel in six is
//   silent) or 1 of 6 (a quiet mix).
// - BM_ComposePanelStrips_Peakwell: what the widget computes per readings
//   update before painting (the picture for the kept layout and the regions
//   that changed).
// - BM_FillPanelImage_Peer: one opaque rectangle over the same image with
//   the same painter set-up: the least any painting of that size costs.
// - BM_ComparePanelPaint: all of them interleaved on the thread's CPU
//   clock, with the ratios.
//
// "frame_%" is the share of one 1/30 s frame (the mixer's update rate) that
// one iteration takes, on the thread's CPU time (the clock is read before
// and after the loop).

#include <benchmark/benchmark.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "core/display/meter_deck_layout.hpp"
#include "core/display/meter_panel.hpp"
#include "core/meters/meter_model.hpp"
#include "core/meters/meter_text_widths.hpp"
#include "core/platform/settings_store.hpp"
#include "thread_cpu_time.hpp"
#include "qt/panel/display_list_painter.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/platform/qt_values.hpp"

namespace {

using namespace peakwell;

constexpr double frameSeconds = 1.0 / 30.0;

// One application for the whole program, made on first use and kept to the
// end (Qt's fonts need it). Painting into an image needs no display, so the
// offscreen platform is used unless the caller chose one: the figures are
// then the same on a desktop and on a headless machine.
const ui::FontCatalog& fonts() {
    static const ui::FontCatalog* catalog = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "peakwell-bench";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);  // lives until the process ends
        return new ui::FontCatalog(96);
    }();
    return *catalog;
}

// A level as the stand-in mixer sends it: a slow swell with a flicker, and
// one channel in six silent.
double levelAt(int group, int channel, double time) {
    if (channel % 6 == 5) return -std::numeric_limits<double>::infinity();
    const double swell =
        -30.0 + 12.0 * std::sin(2 * std::numbers::pi * (0.11 + 0.013 * channel) * time + group + channel * 0.7);
    return std::min(0.0, swell + 1.5 * std::sin(2 * std::numbers::pi * 3.1 * time + channel));
}

struct PaintScene {
    SettingsStore settings;
    std::unique_ptr<MeterModel> model;
    MeterFeed::MotionMap motion;
    Size size;
    bool stacked = false;
    MeterDeckLayout layout;

    explicit PaintScene(const benchmark::State& state) {
        const ui::QtTextMetrics metrics(fonts());
        model = std::make_unique<MeterModel>(settings, MeterTextWidths::measure(metrics));
        for (const ChannelGroup group : channel_group::allCases) model->select(MeterModel::displayLimit, group);
        model->setDeviceName("Fireface UFX III (24031234)");
        // The threshold the window's size limits set; only whether the
        // size reaches it matters here.
        if (state.range(2) != 0) model->setStackedHeightThreshold(300);
        size = {static_cast<double>(state.range(0)), static_cast<double>(state.range(1))};
        stacked = MeterPanel::isStacked(*model, size);
        layout = MeterDeckLayout(*model, size, stacked);
        for (const ChannelGroup group : channel_group::allCases) {
            for (int channel = 0; channel < MeterModel::displayLimit; channel += 5) motion[group][channel] = 1000.2;
        }
    }

    // The readings at `time`; channels for which `changes` answers false
    // keep their readings of time 0.
    template <typename Changes>
    ReadingsMap readings(double time, Changes changes) const {
        ReadingsMap result;
        for (const ChannelGroup group : channel_group::allCases) {
            const int g = channel_group::index(group);
            for (int channel = 0; channel < MeterModel::displayLimit; ++channel) {
                const double t = changes(channel) ? time : 0.0;
                const double level = levelAt(g, channel, t);
                const double peak = std::isfinite(level) ? std::min(0.0, level + 3.0 + std::fmod(t * 7 + channel, 4.0))
                                                         : -std::numeric_limits<double>::infinity();
                result[group][channel] = MeterReading{level, peak, -0.5 * channel - g, 1000.7};
            }
        }
        return result;
    }

    MeterPanelPicture compose(const ReadingsMap& readings) const {
        return MeterPanel::compose(*model, layout, stacked, readings, motion, size, MeterPanel::Options{});
    }

    QImage image() const {
        QImage result(static_cast<int>(size.width), static_cast<int>(size.height), QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::transparent);
        return result;
    }
};

// Which channels change from one update to the next: `changedOfSix` of
// every six (channel 5 of six stays silent in any case).
auto changedChannels(int changedOfSix) {
    return [changedOfSix](int channel) { return channel % 6 < changedOfSix; };
}

QRegion dirtyRegion(const std::vector<Rect>& regions) {
    QRegion result;
    for (const Rect& region : regions) result += ui::enclosingRect(region);
    return result;
}

// What the panel widget's paint event does: clear its (translucent) area,
// then replay the picture, skipping strips outside the event's region.
void paintPanel(QImage& image, const ui::DisplayListPainter& painter, const MeterPanelPicture& picture,
                const QRegion* dirty) {
    QPainter p(&image);
    if (dirty) p.setClipRegion(*dirty);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image.rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.paint(p, picture, dirty);
}

// The fixed layer of a picture (background, dividers, scales, numbers,
// empty tracks), painted once per layout.
QImage fixedLayer(const QImage& like, const ui::DisplayListPainter& painter, const MeterPanelPicture& picture) {
    QImage layer(like.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    painter.paint(p, picture, nullptr, MeterStrip::Layer::fixed);
    return layer;
}

// What the panel widget's paint event does for changed strips: copy the
// fixed layer into the (cleared) region, then draw the values over it.
void paintValues(QImage& image, const QImage& fixed, const ui::DisplayListPainter& painter,
                 const MeterPanelPicture& picture, const QRegion& dirty) {
    QPainter p(&image);
    p.setClipRegion(dirty);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : dirty) p.drawImage(rect, fixed, rect);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.paint(p, picture, &dirty, MeterStrip::Layer::values);
}

void fillImage(QImage& image, const QColor& color) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image.rect(), color);
}

const QColor& panelColor() {
    static const QColor color = QColor::fromRgbF(MeterPanelPicture::background.red, MeterPanelPicture::background.green,
                                                 MeterPanelPicture::background.blue, 1);
    return color;
}

// The share of one 1/30 s frame that one iteration takes, from the thread's
// CPU time over the whole loop.
class FrameShare {
public:
    FrameShare() : start_(bench::threadCpuSeconds()) {}
    void report(benchmark::State& state) const {
        const double seconds = bench::threadCpuSeconds() - start_;
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["frame_%"] = iterations > 0 ? seconds / iterations / frameSeconds * 100.0 : 0.0;
    }

private:
    double start_;
};

void describe(benchmark::State& state, const PaintScene& scene, const MeterPanelPicture& picture) {
    static constexpr const char* readouts[] = {"meters only", "channel numbers", "full readouts"};
    state.SetLabel(std::string(scene.stacked ? "stacked, " : "side by side, ") +
                   readouts[static_cast<int>(scene.layout.readouts)]);
    state.counters["strips"] = static_cast<double>(picture.strips.size());
    state.counters["commands"] = static_cast<double>(picture.displayList().size());
}

void BM_PaintPanel_Peakwell(benchmark::State& state) {
    const PaintScene scene(state);
    const ui::DisplayListPainter painter(fonts());
    const MeterPanelPicture pictures[] = {scene.compose(scene.readings(0.0, changedChannels(6))),
                                          scene.compose(scene.readings(frameSeconds, changedChannels(6)))};
    QImage image = scene.image();
    std::size_t frame = 0;
    const FrameShare share;
    for (auto _ : state) {
        paintPanel(image, painter, pictures[frame++ % 2], nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
    describe(state, scene, pictures[0]);
    share.report(state);
}

// Arguments: width, height, stacked, channels changing of six.
void BM_PaintPanelChangedStrips_Peakwell(benchmark::State& state) {
    const PaintScene scene(state);
    const ui::DisplayListPainter painter(fonts());
    const auto changes = changedChannels(static_cast<int>(state.range(3)));
    const MeterPanelPicture pictures[] = {scene.compose(scene.readings(0.0, changes)),
                                          scene.compose(scene.readings(frameSeconds, changes))};
    const std::vector<Rect> regions = redrawOf(pictures[0], pictures[1]).regions;
    const QRegion dirty = dirtyRegion(regions);
    QImage image = scene.image();
    paintPanel(image, painter, pictures[0], nullptr);
    const QImage fixed = fixedLayer(image, painter, pictures[0]);
    std::size_t frame = 1;
    const FrameShare share;
    for (auto _ : state) {
        paintValues(image, fixed, painter, pictures[frame++ % 2], dirty);
        benchmark::DoNotOptimize(image.constBits());
    }
    describe(state, scene, pictures[0]);
    state.counters["dirty_rects"] = static_cast<double>(regions.size());
    double dirtyArea = 0;
    for (const QRect& rect : dirty) dirtyArea += static_cast<double>(rect.width()) * rect.height();
    state.counters["dirty_area_%"] = 100.0 * dirtyArea / (scene.size.width * scene.size.height);
    share.report(state);
}

void BM_ComposePanelStrips_Peakwell(benchmark::State& state) {
    const PaintScene scene(state);
    const auto changes = changedChannels(static_cast<int>(state.range(3)));
    const ReadingsMap readings[] = {scene.readings(0.0, changes), scene.readings(frameSeconds, changes)};
    MeterPanelPicture shown = scene.compose(readings[0]);
    std::size_t frame = 1;
    std::size_t changed = 0;
    const FrameShare share;
    for (auto _ : state) {
        MeterPanelPicture next = scene.compose(readings[frame++ % 2]);
        const std::vector<Rect> regions = redrawOf(shown, next).regions;
        changed = regions.size();
        shown = std::move(next);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["dirty_rects"] = static_cast<double>(changed);
    share.report(state);
}

void BM_FillPanelImage_Peer(benchmark::State& state) {
    const PaintScene scene(state);
    QImage image = scene.image();
    const FrameShare share;
    for (auto _ : state) {
        fillImage(image, panelColor());
        benchmark::DoNotOptimize(image.constBits());
    }
    share.report(state);
}

// All four interleaved on the thread's CPU clock: the whole picture, the
// changed strips (5 of 6 channels changing), the strips' composition, and
// the plain fill; with the ratios. The changed strips are drawn as the panel
// widget draws them: the fixed layer copied in, the values over it.
void BM_ComparePanelPaint(benchmark::State& state) {
    const PaintScene scene(state);
    const ui::DisplayListPainter painter(fonts());
    const auto changes = changedChannels(static_cast<int>(state.range(3)));
    const ReadingsMap readings[] = {scene.readings(0.0, changes), scene.readings(frameSeconds, changes)};
    const MeterPanelPicture pictures[] = {scene.compose(readings[0]), scene.compose(readings[1])};
    const QRegion dirty = dirtyRegion(redrawOf(pictures[0], pictures[1]).regions);
    QImage image = scene.image();
    paintPanel(image, painter, pictures[0], nullptr);
    const QImage fixed = fixedLayer(image, painter, pictures[0]);

    // Repetitions per timed slice, so that reading the clock costs next to nothing.
    constexpr int rounds = 8;
    enum { whole, changed, compose, fill, count };
    double seconds[count] = {};
    std::size_t frame = 1;
    for (auto _ : state) {
        double start = bench::threadCpuSeconds();
        for (int i = 0; i < rounds; ++i) paintPanel(image, painter, pictures[(frame + i) % 2], nullptr);
        double now = bench::threadCpuSeconds();
        seconds[whole] += now - start;

        start = now;
        for (int i = 0; i < rounds; ++i) paintValues(image, fixed, painter, pictures[(frame + i) % 2], dirty);
        now = bench::threadCpuSeconds();
        seconds[changed] += now - start;

        start = now;
        for (int i = 0; i < rounds; ++i) {
            MeterPanelPicture next = scene.compose(readings[(frame + i) % 2]);
            benchmark::DoNotOptimize(redrawOf(pictures[(frame + i + 1) % 2], next).regions);
        }
        now = bench::threadCpuSeconds();
        seconds[compose] += now - start;

        start = now;
        for (int i = 0; i < rounds; ++i) fillImage(image, panelColor());
        now = bench::threadCpuSeconds();
        seconds[fill] += now - start;

        benchmark::DoNotOptimize(image.constBits());
        frame += rounds;
    }
    const double runs = static_cast<double>(state.iterations()) * rounds;
    auto micros = [&](int which) { return runs > 0 ? seconds[which] / runs * 1e6 : 0.0; };
    auto share = [&](int which) { return runs > 0 ? seconds[which] / runs / frameSeconds * 100.0 : 0.0; };
    auto ratio = [&](int a, int b) { return seconds[b] > 0 ? seconds[a] / seconds[b] : 0.0; };
    state.counters["whole_us"] = micros(whole);
    state.counters["whole_frame_%"] = share(whole);
    state.counters["changed_us"] = micros(changed);
    state.counters["update_frame_%"] = share(changed) + share(compose);
    state.counters["compose_us"] = micros(compose);
    state.counters["fill_us"] = micros(fill);
    state.counters["whole/fill"] = ratio(whole, fill);
    state.counters["whole/compose"] = ratio(whole, compose);
    state.counters["changed/whole"] = ratio(changed, whole);
    describe(state, scene, pictures[0]);
}

// Arguments: width, height, stacked (a stacking threshold of 300), and for
// updates the channels changing of six.
void panelSizes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"w", "h", "stacked"});
    bench->Args({360, 230, 0});
    bench->Args({800, 600, 0});
    bench->Args({800, 600, 1});
}

void panelUpdates(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"w", "h", "stacked", "changed_of_6"});
    for (const int changed : {5, 1}) {
        bench->Args({360, 230, 0, changed});
        bench->Args({800, 600, 0, changed});
        bench->Args({800, 600, 1, changed});
    }
}

void panelComparisons(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"w", "h", "stacked", "changed_of_6"});
    bench->Args({360, 230, 0, 5});
    bench->Args({800, 600, 0, 5});
    bench->Args({800, 600, 1, 5});
}

BENCHMARK(BM_PaintPanel_Peakwell)->Apply(panelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPanelChangedStrips_Peakwell)->Apply(panelUpdates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposePanelStrips_Peakwell)->Apply(panelUpdates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillPanelImage_Peer)->Apply(panelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComparePanelPaint)->Apply(panelComparisons)->Unit(benchmark::kMicrosecond);

}  // namespace
