// Mobile meter frames: writing a line by hand against building and dumping
// the same frame with nlohmann's ordered JSON, and taking the newest frame
// from a buffer of many lines against decoding one line.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "thread_cpu_time.hpp"
#include "core/mobile_frame/mobile_meter_frame.hpp"

namespace {

using peakwell::MobileMeterChannel;
using peakwell::MobileMeterFrame;
using peakwell::MobileMeterGroup;
using peakwell::MobileMeterKind;

// Three groups of 24 channels with levels, peaks and faders as a mixer
// reports them: many digits, a few silent channels.
MobileMeterFrame fullFrame() {
    std::vector<MobileMeterGroup> groups;
    for (MobileMeterKind kind : peakwell::mobile_meter_kind::allCases) {
        MobileMeterGroup group{kind, {}};
        for (int n = 1; n <= 24; ++n) {
            // The uneven factors give level and peak values with long fractions. For a kind with
            // integer value 0, channel 1 has x = 0.7371, so its level is -60 + 5.2555 = -54.7445.
            // The two are computed independently, so a peak can lie below its level: channel 10
            // gets about -7.4 for the level and -12.7 for the peak.
            const double x = n * 0.7371 + static_cast<int>(kind) * 3.1;
            MobileMeterChannel channel{n, -60.0 + std::fmod(x * 7.13, 55.0), -40.0 + std::fmod(x * 3.7, 38.0),
                                       n % 5 == 0 ? -6.5 : -0.1 * n};
            // Channels 7, 14 and 21 are the silent ones. Their negative infinity takes the text
            // path of the writers instead of the number path.
            if (n % 7 == 0) {
                channel.level = -HUGE_VAL;
                channel.peak = -HUGE_VAL;
            }
            // Channels 11 and 22 have no fader at all, which exercises the case of a missing key.
            if (n % 11 == 0) channel.fader.reset();
            group.channels.push_back(channel);
        }
        groups.push_back(std::move(group));
    }
    return MobileMeterFrame(std::move(groups), std::string("Fireface UFX III (23911234)"));
}

// JSON has no number for NaN or the infinities, and nlohmann would dump them as null. They become
// strings here, so a silent channel stays distinguishable from a missing value.
nlohmann::ordered_json jsonDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+inf" : "-inf";
    return value;
}

// The ordered variant keeps keys in the order they are inserted, so the order of the assignments
// below is the order on the line. Moving one of them changes the text.
std::string nlohmannLine(const MobileMeterFrame& frame, std::optional<double> streamTime) {
    nlohmann::ordered_json root;
    root["version"] = frame.version;
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const MobileMeterGroup& group : frame.groups) {
        nlohmann::ordered_json object;
        object["kind"] = static_cast<int>(group.kind);
        nlohmann::ordered_json channels = nlohmann::ordered_json::array();
        for (const MobileMeterChannel& channel : group.channels) {
            nlohmann::ordered_json c;
            c["number"] = channel.number;
            // An empty optional leaves its key out rather than writing null, so channel 11 of the
            // test frame ends up with number, level and peak.
            if (channel.level) c["level"] = jsonDouble(*channel.level);
            if (channel.peak) c["peak"] = jsonDouble(*channel.peak);
            if (channel.fader) c["fader"] = jsonDouble(*channel.fader);
            // Moving hands the finished subtree over without a deep copy, which would otherwise be
            // charged to the peer. The object is declared afresh in every pass, so nothing reads
            // it after the move.
            channels.push_back(std::move(c));
        }
        object["channels"] = std::move(channels);
        groups.push_back(std::move(object));
    }
    root["groups"] = std::move(groups);
    if (frame.deviceName) root["deviceName"] = *frame.deviceName;
    if (streamTime) root["streamTime"] = jsonDouble(*streamTime);
    // Without an indent argument, dump() writes no line breaks and escapes those inside strings,
    // so the newline added next is the single one and marks the end of the frame.
    std::string line = root.dump();
    line.push_back('\n');
    return line;
}

void BM_MobileFrameWriteLine_Peakwell(benchmark::State& state) {
    const MobileMeterFrame frame = fullFrame();
    double streamTime = 12.75;
    for (auto _ : state) {
        auto line = frame.encodedLine(streamTime);
        benchmark::DoNotOptimize(line);
        // The time changes so that successive lines differ. The step is 1/32, which a double holds
        // exactly, so the values run 12.75, 12.78125, 12.8125 with short decimals and no
        // accumulated rounding.
        streamTime += 0.03125;
    }
}
BENCHMARK(BM_MobileFrameWriteLine_Peakwell);

void BM_MobileFrameWriteLine_NlohmannOrderedJson(benchmark::State& state) {
    // Same frame, same starting time and same step as in the benchmark above, so both writers are
    // handed identical input.
    const MobileMeterFrame frame = fullFrame();
    double streamTime = 12.75;
    for (auto _ : state) {
        auto line = nlohmannLine(frame, streamTime);
        benchmark::DoNotOptimize(line);
        streamTime += 0.03125;
    }
}
BENCHMARK(BM_MobileFrameWriteLine_NlohmannOrderedJson);

std::string fullLine(double streamTime) {
    // Builds the frame anew on every call, which is why callers use it before their timed loop.
    // The last character removed here is the line's newline, since decodeLine is given the bare
    // line; callers that want a stream of lines add it back.
    std::string line = fullFrame().encodedLine(streamTime).value();
    line.pop_back();
    return line;
}

void BM_MobileFrameDecodeOneLine_Peakwell(benchmark::State& state) {
    const std::string line = fullLine(12.75);
    state.counters["lineBytes"] = static_cast<double>(line.size());
    for (auto _ : state) {
        auto frame = MobileMeterFrame::decodeLine(line);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_MobileFrameDecodeOneLine_Peakwell);

// Only takeLatest is timed, in thread CPU time so that it compares with the
// CPU time of decoding one line; refilling the consumed buffer is not timed.
void BM_MobileFrameTakeLatest100Lines_Peakwell(benchmark::State& state) {
    std::string lines;
    // The stream times run from 0 to 99 × 0.03125 = 3.09375, so the newest frame is the last line
    // of the buffer.
    for (int i = 0; i < 100; ++i) lines += fullLine(i * 0.03125) + "\n";
    state.counters["bufferBytes"] = static_cast<double>(lines.size());
    std::string buffer;
    buffer.reserve(lines.size());
    for (auto _ : state) {
        // The refill has to come before the clock is read, or copying a hundred lines would count
        // as part of taking the newest frame.
        buffer.assign(lines);
        const double start = peakwell::bench::threadCpuSeconds();
        auto latest = MobileMeterFrame::takeLatest(buffer);
        benchmark::DoNotOptimize(latest);
        // With UseManualTime the library reports what is passed here instead of its own
        // measurement, so every iteration has to set it.
        state.SetIterationTime(peakwell::bench::threadCpuSeconds() - start);
        if (!latest.frame) state.SkipWithError("no frame");
    }
}
BENCHMARK(BM_MobileFrameTakeLatest100Lines_Peakwell)->UseManualTime();

}  // namespace
