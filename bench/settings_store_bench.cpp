// What one settings write costs the thread that makes it: the opacity slider
// sets "viewerOpacity" on every move, on the main thread. The peer is the
// plain durable replacement of a file of the same size (temporary file,
// fsync, rename, fsync of the folder), timed in the same loop.
//
// Waiting for the disk costs no CPU, and on a busy machine a thread also
// waits for a CPU; so besides the wall time each call's time is split with
// the thread's scheduler statistics (/proc/thread-self/schedstat) into time
// on a CPU, time ready but waiting for one, and the rest: time blocked
// (the disk, or a lock). "blocked" is the figure that says whether the main
// thread waits for the disk; setter_blocked/durable_blocked near 1 means it
// does, near 0 that it does not.
//
// The files live in a fresh folder under $TMPDIR (else /tmp), so the figures
// are those of that folder's file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/platform/settings_store.hpp"

namespace {

using peakwell::SettingsStore;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/peakwell-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The keys a running program has stored after a while of use.
void fillLikeTheProgram(SettingsStore& store) {
    store.setObject("totalMixListenPort", std::string("9001"));
    store.setObject("totalMixSendPort", std::string("7001"));
    store.setInteger("totalMixFaderSubmix", 0);
    store.setObject("totalMixHost", std::string("127.0.0.1"));
    store.setObject("connectionHelpLanguage", std::string("en"));
    store.setInteger("channels.Input", 8);
    store.setInteger("channels.Playback", 8);
    store.setInteger("channels.Output", 4);
    store.setObject("visibleChannelGroups", std::vector<std::string>{"Input", "Playback", "Output"});
    store.setBool("pinned", true);
    store.setDouble("viewerOpacity", 0.85);
    store.setObject("meterWindowFrame", std::string("{{612, 344}, {267, 230}}"));
    store.setBool("hasShownConnectionHelp", true);
    store.setObject("meterWindowConfiguredFrame", std::string("{{612, 344}, {267, 230}}"));
    store.setBool("menuBarShowsLiveMeters", true);
    store.setBool("sharesMobileMeters", false);
}

// The peer: replace `file` with `text` durably, as a careful writer that
// waits for the disk does.
void replaceDurably(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.string() + ".peer";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), file.c_str());
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Nanoseconds this thread has run on a CPU and waited ready for one.
struct SchedulerTimes {
    double running = 0;
    double waiting = 0;
};

SchedulerTimes schedulerTimes() {
    SchedulerTimes times;
    if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2) {
            times.running = static_cast<double>(running);
            times.waiting = static_cast<double>(waiting);
        }
        std::fclose(file);
    }
    return times;
}

// Where one call's wall time went, summed over calls (microseconds).
struct TimeSplit {
    double wall = 0;
    double cpu = 0;
    double readyForCpu = 0;

    template <class Call>
    void measure(Call&& call) {
        const SchedulerTimes before = schedulerTimes();
        const auto start = Clock::now();
        call();
        const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        const SchedulerTimes after = schedulerTimes();
        wall += elapsed;
        cpu += (after.running - before.running) / 1000;
        readyForCpu += (after.waiting - before.waiting) / 1000;
    }
    double blocked() const { return std::max(wall - cpu - readyForCpu, 0.0); }
};

// One opacity setter call and one durable replacement per iteration; the
// counters are their mean times per call and the ratios setter / peer.
void BM_Compare_SettingsSetterAgainstDurableReplace(benchmark::State& state) {
    ScratchFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path file = folder.path() / "defaults.json";
    const fs::path peerFile = folder.path() / "peer.json";
    TimeSplit setter;
    TimeSplit peer;
    std::int64_t rounds = 0;
    {
        SettingsStore store(file);
        fillLikeTheProgram(store);
        std::error_code error;
        const auto size = fs::file_size(file, error);
        const std::string peerText(error ? 512 : size, 'x');
        for (auto _ : state) {
            const double opacity = 0.3 + 0.7 * static_cast<double>(rounds % 100) / 100;
            setter.measure([&] { store.setDouble("viewerOpacity", opacity); });
            peer.measure([&] { replaceDurably(peerFile, peerText); });
            ++rounds;
        }
    }
    if (rounds == 0) return;
    const auto perCall = [&](double total) { return total / static_cast<double>(rounds); };
    state.counters["setter_wall_us"] = perCall(setter.wall);
    state.counters["setter_cpu_us"] = perCall(setter.cpu);
    state.counters["setter_blocked_us"] = perCall(setter.blocked());
    state.counters["durable_wall_us"] = perCall(peer.wall);
    state.counters["durable_blocked_us"] = perCall(peer.blocked());
    state.counters["wall_ratio"] = setter.wall / peer.wall;
    state.counters["blocked_ratio"] = setter.blocked() / std::max(peer.blocked(), 1e-9);
}
BENCHMARK(BM_Compare_SettingsSetterAgainstDurableReplace)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// A burst as a dragged slider makes it: 60 setter calls back to back, the
// wall time of the whole burst on the calling thread.
void BM_SettingsSetterBurstOf60(benchmark::State& state) {
    ScratchFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    SettingsStore store(folder.path() / "defaults.json");
    fillLikeTheProgram(store);
    std::int64_t rounds = 0;
    for (auto _ : state) {
        for (int move = 0; move < 60; ++move) {
            store.setDouble("viewerOpacity", 0.3 + 0.01 * move + 1e-4 * static_cast<double>(rounds % 7));
        }
        ++rounds;
    }
}
BENCHMARK(BM_SettingsSetterBurstOf60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
