// What one settings write costs the thread that makes it: the opacity slider
// sets "viewerOpacity" on every move, on the main thread. Measured in wall
// time, because waiting for the disk costs no CPU. The peer is the plain
// durable replacement of a file of the same size (temporary file, fsync,
// rename, fsync of the folder), timed in the same loop: a ratio near 1 means
// the setter waits for the disk, a small ratio that it does not.
//
// The files live in a fresh folder under $TMPDIR (else /tmp), so the figures
// are those of that folder's file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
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

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One opacity setter call and one durable replacement per iteration; the
// counters are their mean wall times and the ratio setter / peer.
void BM_Compare_SettingsSetterAgainstDurableReplace(benchmark::State& state) {
    ScratchFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path file = folder.path() / "defaults.json";
    const fs::path peerFile = folder.path() / "peer.json";
    double setterMicroseconds = 0;
    double peerMicroseconds = 0;
    std::int64_t rounds = 0;
    {
        SettingsStore store(file);
        fillLikeTheProgram(store);
        std::error_code error;
        const auto size = fs::file_size(file, error);
        const std::string peerText(error ? 512 : size, 'x');
        for (auto _ : state) {
            const double opacity = 0.3 + 0.7 * static_cast<double>(rounds % 100) / 100;
            const auto setterStart = Clock::now();
            store.setDouble("viewerOpacity", opacity);
            setterMicroseconds += microsecondsSince(setterStart);

            const auto peerStart = Clock::now();
            replaceDurably(peerFile, peerText);
            peerMicroseconds += microsecondsSince(peerStart);
            ++rounds;
        }
    }
    if (rounds == 0) return;
    state.counters["setter_us"] = setterMicroseconds / static_cast<double>(rounds);
    state.counters["durable_replace_us"] = peerMicroseconds / static_cast<double>(rounds);
    state.counters["setter/durable"] = setterMicroseconds / peerMicroseconds;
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
