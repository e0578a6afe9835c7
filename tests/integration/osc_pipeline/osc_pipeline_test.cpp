// The OSC intake end to end, in real time over loopback: the receive monitor
// with its real UDP listener, fed by the stand-in mixer (peakwell-sim) or by
// a flood from another thread.
#include <signal.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/osc/connection_preferences.hpp"
#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_receive_monitor.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "support/child_process.hpp"
#include "support/loopback_udp_socket.hpp"

namespace peakwell {
namespace {

using namespace std::chrono_literals;
using Status = OSCReceiveMonitor::Status;
using testing::ChildProcess;

// Real-time waits are generous: the machine may be loaded.
constexpr double patience = 30.0;

// Per group and channel, the value the stand-in mixer sends or answers.
using Expected = std::map<ChannelGroup, std::map<int, double>>;

// --fixed-levels: channel n at -(n+1) dBFS on inputs, -(n+21) on playbacks, -(n+41) on outputs.
Expected fixedLevels(const ChannelCounts& counts) {
    Expected levels;
    for (const auto& [group, count] : counts) {
        // With the group offsets given above, output channel 3 gets -(3 + 1 + 40) = -44. A group
        // with a count of 0 gets no entry at all, so the matchers do not look for it.
        for (int n = 0; n < count; ++n) levels[group][n] = -(n + 1 + 20 * channel_group::index(group));
    }
    return levels;
}

// A subset check: each expected channel must be present with exactly the expected level, while
// extra groups and channels are ignored. A missing entry gives false rather than an error, which
// lets callers poll with it while readings are still arriving. The comparison needs no tolerance
// because the expected levels are whole numbers, which floating point holds exactly.
bool levelsMatch(const ReadingsMap& readings, const Expected& expected) {
    for (const auto& [group, channels] : expected) {
        const auto found = readings.find(group);
        if (found == readings.end()) return false;
        for (const auto& [channel, level] : channels) {
            const auto reading = found->second.find(channel);
            if (reading == found->second.end() || reading->second.level != level) return false;
        }
    }
    return true;
}

// The same subset check on the fader alone. It says nothing about levels, so it also serves while
// they are paused. The expected faders are multiples of 0.25, again exact in binary.
bool fadersMatch(const ReadingsMap& readings, const Expected& expected) {
    for (const auto& [group, channels] : expected) {
        const auto found = readings.find(group);
        if (found == readings.end()) return false;
        for (const auto& [channel, fader] : channels) {
            const auto reading = found->second.find(channel);
            if (reading == found->second.end() || reading->second.fader != fader) return false;
        }
    }
    return true;
}

// Tells whether a level or a peak is left anywhere. Faders are not looked at, so readings that
// hold nothing else give false, as do empty readings.
bool anyLevel(const ReadingsMap& readings) {
    for (const auto& [group, channels] : readings) {
        for (const auto& [channel, reading] : channels) {
            if (reading.level || reading.peak) return true;
        }
    }
    return false;
}

// Shared by the pipeline tests, which configure the monitor and then turn the loop on the test's
// own thread until a condition holds. The loop is declared first because the monitor's initializer
// uses it.
class OSCPipelineTest : public ::testing::Test {
protected:
    PollMainLoop loop;
    std::shared_ptr<OSCReceiveMonitor> monitor = OSCReceiveMonitor::create(loop);
    Observers observers;
    std::vector<std::string> titles;  // every distinct status title, in order

    void SetUp() override {
        // Subscribed before a test calls configure(), so the opening status is recorded too. Only
        // consecutive repeats are dropped: A, A, B, A is kept as A, B, A.
        observers.insert(monitor->status().stream().sink([this](const Status& status) {
            if (titles.empty() || titles.back() != status.title()) titles.push_back(status.title());
        }));
    }

    // Turns the loop until the status has the given kind and returns false if patience runs out
    // first, so callers wrap it in ASSERT_TRUE.
    bool runUntilStatus(Status::Case kind) {
        return loop.runUntil([&] { return monitor->status()->kind == kind; }, patience);
    }
};

TEST_F(OSCPipelineTest, FollowsTheStandInMixerThroughItsPhases) {
    const std::uint16_t receivePort = testing::freeUdpPort();
    // The second request may give the same number as the first, so it is repeated until the two
    // ports differ.
    std::uint16_t mixerPort = testing::freeUdpPort();
    while (mixerPort == receivePort) mixerPort = testing::freeUdpPort();
    // These counts must agree with the --inputs, --playbacks and --outputs arguments below, since
    // the expected levels are built from them.
    const ChannelCounts counts{{ChannelGroup::input, 4}, {ChannelGroup::playback, 2}, {ChannelGroup::output, 4}};

    ConnectionPreferences preferences;
    // The ports cross over: the monitor listens where the mixer sends (--port) and sends where the
    // mixer listens (--incoming-port).
    preferences.listenPort = receivePort;
    preferences.sendPort = mixerPort;
    preferences.faderSubmix = 1;
    monitor->updateChannelCounts(counts);
    monitor->configure(preferences);
    // Checked before the loop has turned, so configure() itself must have set this status.
    EXPECT_EQ(monitor->status().get(), Status::opening());
    // The mixer is started after this wait because UDP does not resend what arrives before anyone
    // listens.
    ASSERT_TRUE(runUntilStatus(Status::Case::waiting));

    ChildProcess mixer(testing::builtExecutable("peakwell-sim"),
                       {"--port", std::to_string(receivePort), "--incoming-port", std::to_string(mixerPort), "--inputs",
                        "4", "--playbacks", "2", "--outputs", "4", "--fixed-levels", "--device", "Pipeline Mixer",
                        "--status-interval", "0.5", "--verbose"});
    const auto firstLine = mixer.readLine(10s);
    ASSERT_TRUE(firstLine.has_value()) << "peakwell-sim did not start";
    EXPECT_EQ(*firstLine, "peakwell-sim: taking requests on 127.0.0.1:" + std::to_string(mixerPort) +
                              ", sending to 127.0.0.1:" + std::to_string(receivePort));
    std::vector<std::string> mixerLines;
    // A zero timeout takes the lines already there without holding up the loop.
    auto collectMixerLines = [&] {
        while (auto line = mixer.readLine(0ms)) mixerLines.push_back(*line);
    };

    // Levels: the readings are what the mixer sends.
    const Expected levels = fixedLevels(counts);
    // Status and levels are tested together because the status can change before all ten channels
    // have arrived.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return monitor->status()->kind == Status::Case::receivingLevels &&
                   levelsMatch(*monitor->readings(), levels);
        },
        patience));
    // Guards the indexing below. The last title is read with back() because other statuses may
    // come between waiting and receiving levels.
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Opening OSC Port");
    EXPECT_EQ(titles[1], "Waiting for OSC");
    EXPECT_EQ(titles.back(), "Receiving Levels");
    for (const auto& [group, channels] : levels) {
        for (const auto& [channel, level] : channels) {
            // at() cannot throw here, since the wait above found each of these channels. The
            // levels are constant, so the peak must equal the level.
            const MeterReading& reading = monitor->readings()->at(group).at(channel);
            EXPECT_EQ(reading.peak, level) << channel_group::rawValue(group) << " " << channel;
        }
    }
    EXPECT_EQ(monitor->deviceName().get(), std::optional<std::string>("Pipeline Mixer"));

    // Faders: the monitor's requests reach the mixer, and its answers fill
    // the faders (submix 1; right channels of the linked pairs in 0/1 and
    // out 0/1 show their left channel's fader).
    const Expected faders{
        {ChannelGroup::input, {{0, -1.0}, {1, -1.0}, {2, -3.0}, {3, -4.0}}},
        {ChannelGroup::playback, {{0, -1.5}, {1, -2.5}}},
        {ChannelGroup::output, {{0, -0.25}, {1, -0.25}, {2, -2.25}, {3, -3.25}}},
    };
    // The mixer's output is gathered while the loop turns, so the requests that led to these
    // faders can be looked up afterwards.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            collectMixerLines();
            return fadersMatch(*monitor->readings(), faders);
        },
        patience));
    collectMixerLines();
    // The leading colon and the trailing value pin down the whole address: a line for
    // /sendchan/output/20 does not count as /sendchan/output/2.
    auto mixerReceived = [&](const std::string& address) {
        for (const auto& line : mixerLines) {
            if (line.find(": " + address + " 1.0") != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(mixerReceived("/sendsubmix/1"));
    EXPECT_TRUE(mixerReceived("/sendchan/output/2") || mixerReceived("/sendchan/output/3"));

    // Levels stop while status goes on: only the faders remain.
    ASSERT_TRUE(mixer.signal(SIGUSR1));
    ASSERT_TRUE(runUntilStatus(Status::Case::awaitingLevelChange));
    EXPECT_EQ(monitor->status()->title(), "Waiting for a Level Change");
    // The levels must already be gone when the status changes, so this is checked without another
    // wait.
    EXPECT_FALSE(anyLevel(*monitor->readings()));
    EXPECT_TRUE(fadersMatch(*monitor->readings(), faders));
    EXPECT_EQ(monitor->deviceName().get(), std::optional<std::string>("Pipeline Mixer"));

    // Levels again.
    ASSERT_TRUE(mixer.signal(SIGUSR1));
    // The monitor has to recover by itself: nothing is configured again after the pause.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return monitor->status()->kind == Status::Case::receivingLevels &&
                   levelsMatch(*monitor->readings(), levels);
        },
        patience));

    // Silence: 5 seconds after the last message everything is cleared.
    ASSERT_TRUE(mixer.signal(SIGUSR2));
    // Unlike the pause, silence also removes the faders and the device name.
    ASSERT_TRUE(loop.runUntil([&] { return monitor->readings()->empty() && !monitor->deviceName().get(); }, patience));
    ASSERT_TRUE(runUntilStatus(Status::Case::waiting));

    const auto status = mixer.stop();
    ASSERT_TRUE(status.has_value());
    // Requires a normal exit with code 0; a mixer ended by a signal would fail here.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(OSCPipelineTest, DisconnectedMixerShowsNoDeviceAndGetsNoFurtherRequests) {
    const std::uint16_t receivePort = testing::freeUdpPort();
    ChildProcess mixer(testing::builtExecutable("peakwell-sim"),
                       {"--port", std::to_string(receivePort), "--incoming-port", "0", "--disconnected",
                        "--status-interval", "0.2", "--verbose"});
    const auto firstLine = mixer.readLine(10s);
    ASSERT_TRUE(firstLine.has_value());
    const auto colon = firstLine->rfind(':', firstLine->find(", sending"));
    const int mixerPort = std::stoi(firstLine->substr(colon + 1));

    // The mixer chose its own port, so it had to be running before the preferences could be filled
    // in. Status messages sent before the monitor listens are lost, but they repeat every 0.2
    // seconds.
    ConnectionPreferences preferences;
    preferences.listenPort = receivePort;
    preferences.sendPort = static_cast<std::uint16_t>(mixerPort);
    monitor->updateChannelCounts({{ChannelGroup::input, 2}, {ChannelGroup::output, 2}});
    monitor->configure(preferences);

    // The first sweep may leave before the mixer's connection flag is known;
    // once "/status/connection" 0 has arrived, nothing more is asked for,
    // not even when the next sweep (4 seconds later) would be due.
    ASSERT_TRUE(runUntilStatus(Status::Case::receivingOSC));
    loop.runFor(0.5);
    // Discards what the mixer has printed so far, since a first sweep may be among it. The check
    // further down then sees later lines only.
    while (mixer.readLine(0ms)) {
    }
    // Longer than the 4 seconds between sweeps, so a sweep that was wrongly still active would
    // fall inside this window.
    loop.runFor(4.5);
    EXPECT_EQ(monitor->status().get(), Status::receivingOSC());
    EXPECT_FALSE(monitor->deviceName().get().has_value());
    EXPECT_TRUE(monitor->readings()->empty());
    while (auto line = mixer.readLine(200ms)) EXPECT_EQ(line->find("/send"), std::string::npos) << *line;
    const auto status = mixer.stop();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// A bundle of the level messages for `count` input channels at `level`.
std::vector<std::uint8_t> levelBundle(int count, float level) {
    std::vector<OSCMessage> messages;
    messages.reserve(count);
    // A count of 4 gives /level/in/0 to /level/in/3, all with the same level.
    for (int n = 0; n < count; ++n)
        messages.push_back(OSCMessage{"/level/in/" + std::to_string(n), {OSCArgument(level)}});
    return *OSCPacket::encodeBundle(messages);
}

TEST_F(OSCPipelineTest, FloodFromAnotherThreadWhileTheMonitorTicks) {
    constexpr int datagrams = 200'000;
    constexpr int inFlight = 64;  // well inside the socket's receive buffer, so nothing is dropped
    const std::uint16_t receivePort = testing::freeUdpPort();
    ConnectionPreferences preferences;
    preferences.listenPort = receivePort;
    preferences.sendPort = std::nullopt;
    monitor->configure(preferences);
    ASSERT_TRUE(runUntilStatus(Status::Case::waiting));
    // Shared with the sender thread, which paces itself by the capture's counts of accepted and
    // rejected datagrams.
    const auto capture = monitor->capture();
    ASSERT_TRUE(capture);

    std::atomic<bool> senderDone{false};
    std::atomic<int> sentValid{0};
    std::atomic<int> sentInvalid{0};
    std::atomic<bool> senderFailed{false};
    // Datagrams of one level message or of a bundle of four, and now and
    // then one that is not OSC.
    std::vector<std::vector<std::uint8_t>> singles;
    std::vector<std::vector<std::uint8_t>> bundles;
    // Encoded before the thread starts, so the sender merely picks from the lists. Index n holds
    // level -n, from 0 down to -59.
    for (int value = 0; value < 60; ++value) {
        const float level = -static_cast<float>(value);
        singles.push_back(*OSCPacket::encode(OSCMessage{"/level/in/0", {OSCArgument(level)}}));
        bundles.push_back(levelBundle(4, level));
    }
    std::thread sender([&] {
        testing::LoopbackUdpSocket socket;
        const std::vector<std::uint8_t> junk = {'j', 'u', 'n', 'k'};
        for (int i = 0; i < datagrams; ++i) {
            // Keeps fewer than 64 datagrams unaccounted for before each send: at i = 1000 it waits
            // while 936 are counted and goes on at 937. A dropped datagram would never be counted,
            // and the total awaited below would not be reached.
            while (i - static_cast<int>(capture->accepted() + capture->rejected()) >= inFlight) {
                std::this_thread::sleep_for(50us);
            }
            // Indexes ending in 99 are junk, 2,000 in all, and multiples of 10 are bundles. Index
            // 70, for example, sends the bundle at position 10, with level -10.
            const bool valid = i % 100 != 99;
            const auto& datagram = !valid ? junk : (i % 10 == 0 ? bundles : singles)[i % 60];
            if (!socket.sendTo(receivePort, datagram)) {
                senderFailed = true;
                break;
            }
            (valid ? sentValid : sentInvalid)++;
        }
        // A last bundle that sets all four channels.
        if (!socket.sendTo(receivePort, bundles[18])) senderFailed = true;
        // Raised before senderDone, so whoever sees the flag also sees the final count. Without a
        // failure that is 198,001 valid datagrams; a bundle counts as one.
        sentValid++;
        senderDone = true;
    });

    // Counts evaluations of the condition below during which levels were being received, as proof
    // that the monitor kept up its status under the flood.
    std::size_t ticksWithLevels = 0;
    const bool finished = loop.runUntil(
        [&] {
            if (monitor->status()->kind == Status::Case::receivingLevels) ++ticksWithLevels;
            // The extra 1 is the closing bundle.
            return senderDone && capture->accepted() + capture->rejected() >= datagrams + 1;
        },
        120.0);
    // Joined before any assertion, because a failing ASSERT returns from the test and destroying a
    // joinable thread terminates the process.
    sender.join();
    ASSERT_FALSE(senderFailed);
    ASSERT_TRUE(finished) << "accepted " << capture->accepted() << ", rejected " << capture->rejected();
    EXPECT_EQ(capture->accepted(), static_cast<std::size_t>(sentValid.load()));
    EXPECT_EQ(capture->rejected(), static_cast<std::size_t>(sentInvalid.load()));
    EXPECT_GT(ticksWithLevels, 0u);

    // The last datagram set every channel to -18 dBFS.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // The capture's counts may run ahead of the readings, hence another wait. Channel 3 is
            // set by bundles alone, while channel 0 also gets the single messages.
            return levelsMatch(*monitor->readings(), {{ChannelGroup::input, {{0, -18}, {3, -18}}}});
        },
        patience));
    EXPECT_EQ(monitor->status().get(), Status::receivingLevels());
}

}  // namespace
}  // namespace peakwell
