/*
 * Drives the receive monitor on a virtual clock, with a fake listener in place of the socket, and
 * checks its status, readings, device name, diagnostics and fader requests. A test first
 * configures the monitor, which hands its handlers to the fake, and then pushes datagrams or state
 * reports through them. What was pushed shows on a later tick, so most steps deliver, advance the
 * loop and then look. Many tests advance to just before and just after a time limit, measured from
 * the arrival of a datagram.
 */
#include "core/osc/osc_receive_monitor.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/meters/meter_feed.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "intake_test_datagrams.hpp"
#include "support/allocation_count.hpp"

namespace peakwell {
namespace {

using intake_test::Bytes;
using intake_test::datagram;

// Stands in for the UDP socket: the test delivers datagrams and state reports
// itself, on the loop's thread, and reads back what the monitor asked for.
class FakeListener final : public OSCReceiveListener {
public:
    struct Start {
        std::uint16_t port;
        std::string host;
    };
    // Kept in call order, so tests can check how often the monitor started the listener and with
    // which values.
    std::vector<Start> starts;
    int stops = 0;
    std::vector<std::pair<OSCFaderRequest, std::uint16_t>> requests;

    void start(std::uint16_t port, std::string host, OSCUDPListener::DatagramHandler onDatagram,
               OSCUDPListener::StateHandler onState) override {
        starts.push_back({port, std::move(host)});
        // Replaces the handlers of an earlier start, so from here on datagrams go to the latest
        // configuration.
        onDatagram_ = std::move(onDatagram);
        onState_ = std::move(onState);
    }
    // Dropping the handlers cuts the monitor off until the next start and releases whatever they
    // had captured.
    void stop() override {
        ++stops;
        onDatagram_ = nullptr;
        onState_ = nullptr;
    }
    // Records the request and sends nothing, so no reply arrives unless a test delivers one.
    void requestFaderSnapshot(const OSCFaderRequest& request, std::uint16_t totalMixPort) override {
        requests.emplace_back(request, totalMixPort);
    }

    // Before start and after stop there is no handler, and the datagram is dropped without notice.
    // A test that delivers too early sees no effect instead of a crash.
    void deliver(const Bytes& bytes) {
        if (onDatagram_) onDatagram_(bytes);
    }
    void report(const OSCUDPListener::State& state) {
        if (onState_) onState_(state);
    }

private:
    OSCUDPListener::DatagramHandler onDatagram_;
    OSCUDPListener::StateHandler onState_;
};

using Status = OSCReceiveMonitor::Status;

class OSCReceiveMonitorTest : public ::testing::Test {
protected:
    // Must stay before the monitor: members are built in this order and destroyed in reverse, so
    // the loop exists for as long as the fixture's monitor uses it.
    VirtualMainLoop loop;
    // The test shares ownership, so the recorded calls can still be read after the monitor is
    // gone.
    std::shared_ptr<FakeListener> listener = std::make_shared<FakeListener>();
    std::shared_ptr<OSCReceiveMonitor> monitor = OSCReceiveMonitor::create(loop, listener);
    const double tick = OSCReceiveMonitor::tickInterval;

    // Passing no send port turns fader requests off. The submix 2 set here is the one that appears
    // in the expected "/sendsubmix/2".
    static ConnectionPreferences preferences(std::optional<std::uint16_t> sendPort = 7001) {
        ConnectionPreferences result;
        result.listenPort = 9001;
        result.sendPort = sendPort;
        result.faderSubmix = 2;
        return result;
    }
    // Brings the monitor to the state after a successful open. The final tick is needed because a
    // state report shows only on a tick; without traffic the status is then waiting.
    void startReady(std::optional<std::uint16_t> sendPort = 7001) {
        monitor->configure(preferences(sendPort));
        listener->report(OSCUDPListener::State::ready());
        loop.advance(tick);
    }
    Status status() const { return monitor->status().get(); }
};

TEST(OSCReceiveStatusTest, EveryCaseHasItsThreeTexts) {
    struct Case {
        Status status;
        const char* title;
        const char* detail;
        const char* settingsMessage;
    };
    // The detail is the longer explanation and the settings message may add a hint on what to
    // check. For some states two or all three texts are the same, but each is still compared on
    // its own.
    const std::vector<Case> cases{
        {Status::needsPort(), "Receive Port Required", "Receive Port Required", "Receive Port Required"},
        {Status::opening(), "Opening OSC Port", "Opening OSC Port", "Opening OSC Port"},
        {Status::waiting(), "Waiting for OSC", "Waiting for OSC",
         "Waiting for OSC \u00B7 Check TotalMix FX\u2019s outgoing port"},
        {Status::receivingOSC(), "Receiving OSC Packets", "Receiving OSC packets. Waiting for Global OSC level data.",
         "OSC received \u00B7 Check Global OSC and Send Level Data"},
        {Status::receivingLevels(), "Receiving Levels", "Receiving Global OSC peak levels.",
         "Receiving Global OSC peak levels."},
        {Status::awaitingLevelChange(), "Waiting for a Level Change",
         "TotalMix FX is responding. No level changes have arrived for 5 seconds. Steady levels and a stopped meter "
         "stream look the same over Global OSC.",
         "No recent level updates \u00B7 Try a varying audio signal"},
        {Status::failed("Binding UDP port 9001 failed. Address already in use"), "OSC Port Error",
         "Binding UDP port 9001 failed. Address already in use",
         "Binding UDP port 9001 failed. Address already in use"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.title(), c.title);
        EXPECT_EQ(c.status.detail(), c.detail);
        EXPECT_EQ(c.status.settingsMessage(), c.settingsMessage);
    }
    // A failure's text takes part in equality, so going from one error to another counts as a
    // change of status.
    EXPECT_NE(Status::failed("a"), Status::failed("b"));
    EXPECT_EQ(Status::failed("a"), Status::failed("a"));
}

TEST_F(OSCReceiveMonitorTest, WithoutAReceivePortNothingRuns) {
    // Before the first configure the status is already opening, although nothing has been started.
    EXPECT_EQ(status(), Status::opening());
    EXPECT_FALSE(monitor->isTicking());

    ConnectionPreferences noPort = preferences();
    noPort.listenPort.reset();
    monitor->configure(noPort);
    // Two seconds would be enough for many ticks, so the checks below show that none was
    // scheduled.
    loop.advance(2);
    EXPECT_EQ(status(), Status::needsPort());
    EXPECT_TRUE(listener->starts.empty());
    EXPECT_FALSE(monitor->isTicking());
    EXPECT_FALSE(monitor->capture());
    EXPECT_TRUE(monitor->readings()->empty());
    EXPECT_EQ(monitor->deviceName().get(), std::nullopt);
}

TEST_F(OSCReceiveMonitorTest, StatusFollowsTheListenerAndTheTraffic) {
    ConnectionPreferences prefs = preferences();
    prefs.totalMixHost = "127.0.0.2";
    monitor->configure(prefs);
    // Stops the test before the next lines index an empty list.
    ASSERT_EQ(listener->starts.size(), 1u);
    EXPECT_EQ(listener->starts[0].port, 9001);
    EXPECT_EQ(listener->starts[0].host, "127.0.0.2");
    // Time alone does not move the status on; it stays at opening until the listener reports.
    loop.advance(1);
    EXPECT_EQ(status(), Status::opening());

    listener->report(OSCUDPListener::State::ready());
    loop.advance(tick);
    EXPECT_EQ(status(), Status::waiting());

    // Datagrams without levels; rejected ones do not count.
    listener->deliver(datagram("/status/dsp", {0.2f}));
    loop.advance(tick);
    EXPECT_EQ(status(), Status::receivingOSC());
    // The packet counts for 2 s: the last tick before then still shows it, the
    // first after it no longer.
    loop.advance(2.0 - 1.5 * tick);
    // Delivered half a tick before the 2 s run out. If these malformed bytes counted as a packet,
    // the status two ticks later would still be receiving.
    listener->deliver(Bytes{1, 2, 3, 4});
    EXPECT_EQ(status(), Status::receivingOSC());
    loop.advance(2 * tick);
    EXPECT_EQ(status(), Status::waiting());

    // Levels, then only status for 5 s after the last level.
    listener->deliver(datagram("/level/in/0", {-12.0f}));
    loop.advance(tick);
    EXPECT_EQ(status(), Status::receivingLevels());
    // The datagram was delivered before the last advance, so its arrival lies one tick back.
    const double lastLevel = loop.now() - tick;
    // A status datagram every half second keeps the 2 s packet window open, so the silence
    // concerns levels alone. That separates awaiting a level change from plain waiting.
    while (loop.now() < lastLevel + 5.2) {
        listener->deliver(datagram("/status/dsp", {0.2f}));
        loop.advance(0.5);
        // The check stops a little short of 5 s and the loop runs a little past it, so no
        // assertion depends on which tick meets the limit. The steps near it fall at about 4.5,
        // 5.0 and 5.5 s.
        if (loop.now() < lastLevel + 4.9) {
            EXPECT_EQ(status(), Status::receivingLevels());
        }
    }
    EXPECT_EQ(status(), Status::awaitingLevelChange());
    // A single new level is enough to return to receiving levels; no waiting period applies.
    listener->deliver(datagram("/level/in/0", {-11.0f}));
    loop.advance(tick);
    EXPECT_EQ(status(), Status::receivingLevels());

    listener->report(OSCUDPListener::State::failed("Reading a UDP datagram failed. Bad address"));
    loop.advance(tick);
    EXPECT_EQ(status(), Status::failed("Reading a UDP datagram failed. Bad address"));
    EXPECT_EQ(status().title(), "OSC Port Error");
    // A failure also clears the readings, although the last level came only a tick earlier.
    EXPECT_TRUE(monitor->readings()->empty());
}

TEST_F(OSCReceiveMonitorTest, PublishesReadingsAndDeviceNameFromTheFrame) {
    startReady();
    // Everything arrives in one datagram, so all values share one arrival time and appear in the
    // same frame.
    listener->deliver(intake_test::bundle({datagram("/status/device", {std::string("Fireface UFX III")}),
                                           datagram("/level/out/3", {-6.0f}), datagram("/output/3/volume", {0.0f}),
                                           datagram("/status/connection", {1.0f})}));
    loop.advance(tick);
    EXPECT_EQ(monitor->deviceName().get(), "Fireface UFX III");
    const double arrival = loop.now() - tick;
    // The last number is the arrival plus the 0.7 s for which a peak is held, which is why the
    // arrival is worked out above. Only channel 3 of the outputs may appear, as no other was
    // mentioned.
    EXPECT_EQ(monitor->readings().get(),
              (ReadingsMap{{ChannelGroup::output, {{3, MeterReading{-6.0, -6.0, 0.0, arrival + 0.7}}}}}));

    // Silence: readings and device name clear 5 s after the last activity.
    loop.advance(4.9);
    // With the tick already spent, 4.93 s have passed here; the next 0.2 s cross the limit of 5 s.
    EXPECT_FALSE(monitor->readings()->empty());
    loop.advance(0.2);
    EXPECT_TRUE(monitor->readings()->empty());
    EXPECT_EQ(monitor->deviceName().get(), std::nullopt);
}

TEST_F(OSCReceiveMonitorTest, AssignsOnlyChangesAndRebuildsDiagnosticsAtMostEveryQuarterSecond) {
    startReady();
    int changes = 0;
    Observers observers;
    // Counts announcements from the monitor as a whole, so an assignment that repeats an unchanged
    // value would be noticed.
    observers.insert(monitor->objectWillChange().subscribe([&] { ++changes; }));
    std::vector<std::string> texts;
    observers.insert(
        monitor->diagnostics().stream().dropFirst().sink([&](const std::string& t) { texts.push_back(t); }));

    loop.advance(1);  // steady state: 30 ticks, nothing to announce
    EXPECT_EQ(changes, 0);

    // A rebuild shows the first datagram; one arriving right after it waits for the next rebuild.
    const auto ticksUntilText = [&](std::size_t count) {
        int ticks = 0;
        // The cap of 100 ticks makes a text that does not come end in a failed check instead of an
        // endless loop.
        while (texts.size() < count && ticks < 100) {
            loop.advance(tick);
            ++ticks;
        }
        return ticks;
    };
    listener->deliver(datagram("/status/dsp", {0.5f}));
    // An upper limit and not an exact number, because the time since the previous rebuild is not
    // fixed here. After this text it is, so the next wait can be checked exactly.
    ASSERT_LE(ticksUntilText(1), 8);
    EXPECT_EQ(texts[0], "OSC packets 1 \u00B7 Ignored 0\n/status/dsp  f 0.5");
    listener->deliver(datagram("/status/dsp", {0.25f}));
    EXPECT_EQ(ticksUntilText(2), 8);  // 0.25 s is 7.5 ticks: the eighth tick rebuilds
    EXPECT_EQ(texts[1], "OSC packets 2 \u00B7 Ignored 0\n/status/dsp  f 0.25");
}

TEST_F(OSCReceiveMonitorTest, ConfigureClearsEverythingAndStartsAFreshCapture) {
    startReady();
    listener->deliver(datagram("/status/device", {std::string("UFX")}));
    listener->deliver(datagram("/level/in/1", {-3.0f}));
    // Longer than the quarter second between diagnostics rebuilds, so there is text to clear; a
    // single tick might not be enough.
    loop.advance(0.5);
    ASSERT_FALSE(monitor->readings()->empty());
    ASSERT_FALSE(monitor->diagnostics()->empty());
    // Keeping the first capture alive means its address cannot be reused, so a different pointer
    // later proves a different object.
    const auto firstCapture = monitor->capture();

    int readingsAssignments = 0, nameAssignments = 0, diagnosticsAssignments = 0;
    Observers observers;
    // These count assignments, not changes of value, which is what the repeated configure below
    // relies on.
    observers.insert(monitor->readings().stream().dropFirst().sink([&](const ReadingsMap&) { ++readingsAssignments; }));
    observers.insert(
        monitor->deviceName().stream().dropFirst().sink([&](const std::optional<std::string>&) { ++nameAssignments; }));
    observers.insert(
        monitor->diagnostics().stream().dropFirst().sink([&](const std::string&) { ++diagnosticsAssignments; }));

    monitor->configure(preferences());
    // The configure inside startReady already stopped the listener once, although nothing was
    // running then.
    EXPECT_EQ(listener->stops, 2);  // once per configure
    EXPECT_EQ(listener->starts.size(), 2u);
    EXPECT_NE(monitor->capture(), firstCapture);
    // All of this holds without a tick: configure clears the published values itself and leaves
    // nothing stale on display until the next frame.
    EXPECT_EQ(status(), Status::opening());
    EXPECT_TRUE(monitor->readings()->empty());
    EXPECT_TRUE(monitor->diagnostics()->empty());
    EXPECT_EQ(monitor->deviceName().get(), std::nullopt);

    // A second configure with the same preferences notifies again, values unchanged.
    monitor->configure(preferences());
    // One assignment for each configure. The second writes empty over empty and is still
    // announced.
    EXPECT_EQ(readingsAssignments, 2);
    EXPECT_EQ(nameAssignments, 2);
    EXPECT_EQ(diagnosticsAssignments, 2);
    // The new capture starts from zero and takes over nothing from the datagrams counted earlier.
    EXPECT_EQ(monitor->capture()->accepted(), 0u);
    EXPECT_TRUE(monitor->capture()->samples().empty());
}

TEST_F(OSCReceiveMonitorTest, PassesFaderRequestsToTheListenerOnlyWithASendPort) {
    // Counts become addresses numbered from 0: two inputs give input/0 and input/1, no playback
    // channels give none, and one output gives output/0. The submix address follows them.
    monitor->updateChannelCounts({{ChannelGroup::input, 2}, {ChannelGroup::playback, 0}, {ChannelGroup::output, 1}});
    startReady();
    ASSERT_EQ(listener->requests.size(), 1u);
    EXPECT_EQ(listener->requests[0].second, 7001);
    EXPECT_EQ(
        listener->requests[0].first.addresses(),
        (std::vector<std::string>{"/sendchan/input/0", "/sendchan/input/1", "/sendchan/output/0", "/sendsubmix/2"}));
    loop.advance(3.9);
    // Nothing has answered the first request, yet it is not repeated before 4 s have passed.
    EXPECT_EQ(listener->requests.size(), 1u);
    loop.advance(0.2);
    EXPECT_EQ(listener->requests.size(), 2u);  // the first incremental sweep, 4 s later

    // Without a send port nothing is decided at all.
    startReady(std::nullopt);
    // Thirty seconds would hold several of the 4 s sweeps, so an unchanged count means that none
    // took place.
    loop.advance(30);
    EXPECT_EQ(listener->requests.size(), 2u);
    EXPECT_FALSE(monitor->capture()->meters().requestedCounts());
}

TEST_F(OSCReceiveMonitorTest, RefusesChannelCountsAbove1024) {
    // Both ends of the accepted range, 0 and 1024, in one map.
    const ChannelCounts valid{{ChannelGroup::input, 1024}, {ChannelGroup::output, 0}};
    monitor->updateChannelCounts(valid);
    EXPECT_EQ(monitor->channelCounts(), valid);
    // One count out of range refuses the whole map: the valid input count of 2 is not taken over
    // either.
    monitor->updateChannelCounts({{ChannelGroup::input, 2}, {ChannelGroup::output, 1025}});
    EXPECT_EQ(monitor->channelCounts(), valid);
    monitor->updateChannelCounts({{ChannelGroup::playback, -1}});
    EXPECT_EQ(monitor->channelCounts(), valid);
    // An empty map is valid and removes the earlier counts, unlike a refused one, which leaves
    // them in place.
    monitor->updateChannelCounts({});
    EXPECT_TRUE(monitor->channelCounts().empty());
}

TEST_F(OSCReceiveMonitorTest, ReleasedMonitorStopsTheListenerAndTicksNoMore) {
    startReady();
    // The capture is held separately so that it outlives the monitor and can show whether anything
    // still works on it.
    const auto capture = monitor->capture();
    const auto lastFrame = capture->meters().lastFrame();
    ASSERT_TRUE(lastFrame);
    // Taken just before the release, because configure has already stopped the listener once.
    const int stopsBefore = listener->stops;
    // Gives up the fixture's ownership. If a timer or a handler kept the monitor alive, the stop
    // expected on the next line would not come.
    monitor.reset();
    EXPECT_EQ(listener->stops, stopsBefore + 1);
    loop.advance(1);
    EXPECT_EQ(loop.pendingCount(), 0u);
    // A frame made after the release would have replaced this one, so equality shows that no tick
    // ran during that second.
    EXPECT_EQ(capture->meters().lastFrame(), lastFrame);
}

TEST_F(OSCReceiveMonitorTest, RestsWhileNothingMovesAndResumesAtOnceOnADatagram) {
    startReady();
    // Nothing arrived and nothing is due: no timer is left to wake the program.
    EXPECT_TRUE(monitor->isResting());
    EXPECT_EQ(loop.pendingCount(), 0u);
    // Comparing frames shows whether ticks really ceased during the minute, which an unchanged
    // status alone would not prove.
    const auto frameBefore = monitor->capture()->meters().lastFrame();
    loop.advance(60);
    EXPECT_EQ(monitor->capture()->meters().lastFrame(), frameBefore);
    EXPECT_EQ(status(), Status::waiting());

    // A datagram is shown on the first tick after it, as while ticking.
    listener->deliver(intake_test::bundle({datagram("/level/in/0", {-6.0f}), datagram("/level/in/0", {-30.0f})}));
    loop.advance(tick);
    EXPECT_EQ(status(), Status::receivingLevels());
    EXPECT_EQ(monitor->readings()->at(ChannelGroup::input).at(0).peak, -6.0);

    // Held for 0.7 s with nothing else moving: resting until the release.
    const double arrival = loop.now() - tick;
    loop.advance(0.5);
    EXPECT_TRUE(monitor->isResting());
    EXPECT_EQ(monitor->readings()->at(ChannelGroup::input).at(0).peak, -6.0);
    // Released, the peak falls on every tick until it meets the level.
    loop.advance(0.5);
    EXPECT_TRUE(monitor->isTicking());
    // The peak falls by 22 per second. About 0.3 s after the release it is near -6 - 6.6 = -12.6,
    // and one tick's fall is allowed either way because it moves in steps.
    EXPECT_NEAR(*monitor->readings()->at(ChannelGroup::input).at(0).peak, -6.0 - 22.0 * 0.3, 22.0 * tick);
    loop.advance(1.2);
    // Falling 24 at this rate takes about 1.1 s, so the peak has arrived and stops at the level
    // instead of passing it. With nothing left to move, the monitor rests again.
    EXPECT_EQ(monitor->readings()->at(ChannelGroup::input).at(0).peak, -30.0);
    EXPECT_TRUE(monitor->isResting());

    // The silence expiry still comes 5 s after the datagram, with its status.
    loop.advance(arrival + 4.95 - loop.now());
    EXPECT_FALSE(monitor->readings()->empty());
    loop.advance(0.1);
    EXPECT_TRUE(monitor->readings()->empty());
    EXPECT_EQ(status(), Status::waiting());
    EXPECT_EQ(loop.pendingCount(), 0u);

    // A datagram without levels counts for 2 s, resting or not.
    listener->deliver(datagram("/status/dsp", {0.2f}));
    loop.advance(tick);
    EXPECT_EQ(status(), Status::receivingOSC());
    loop.advance(1.9);
    // Resting does not mean that nothing is due: the status still has to expire, and does so at 2
    // s without a further datagram.
    EXPECT_TRUE(monitor->isResting());
    EXPECT_EQ(status(), Status::receivingOSC());
    loop.advance(0.2);
    EXPECT_EQ(status(), Status::waiting());

    // A state report wakes it too.
    listener->report(OSCUDPListener::State::failed("Reading a UDP datagram failed. Bad address"));
    loop.advance(tick);
    EXPECT_EQ(status(), Status::failed("Reading a UDP datagram failed. Bad address"));
}

// A resting monitor has no running tick to notice new counts, so setting them must wake it.
// Otherwise the request would wait for the next datagram.
TEST_F(OSCReceiveMonitorTest, NewChannelCountsWakeARestingMonitorForTheirRequest) {
    startReady();
    ASSERT_TRUE(monitor->isResting());
    monitor->updateChannelCounts({{ChannelGroup::output, 1}});
    loop.advance(tick);
    ASSERT_EQ(listener->requests.size(), 1u);
    // With a single output channel the request holds just that channel's address.
    EXPECT_EQ(listener->requests[0].first.addresses(), (std::vector<std::string>{"/sendchan/output/0"}));
    // The missing fader is asked for again 4 s later, though nothing else moves.
    loop.advance(3.9);
    // Resting and the pending repeat go together: the monitor stays idle in between and wakes when
    // the 4 s are over.
    EXPECT_TRUE(monitor->isResting());
    loop.advance(0.2);
    EXPECT_EQ(listener->requests.size(), 2u);
}

TEST_F(OSCReceiveMonitorTest, AStreamingTickCopiesNoFrameOnItsWayToTheFeed) {
    if (!testing::countsAllocations()) GTEST_SKIP() << "allocations are not counted in this build";
    // The program's path: every published frame goes on to the meter feed.
    auto feed = MeterFeed::create(loop);
    Observers observers;
    // The feed's pointer is captured by value, so the subscription keeps the feed alive by itself.
    observers.insert(
        monitor->readings().stream().sink([feed](const ReadingsMap& readings) { feed->update(readings); }));
    constexpr int channels = 24;
    const auto levels = [](int frame) {
        std::vector<Bytes> messages;
        for (const char* group : {"in", "pb", "out"}) {
            for (int channel = 0; channel < channels; ++channel) {
                // Levels run from -40 to -11. The step of 7 per frame, taken modulo 30, changes
                // every channel on every frame, so no tick can skip its work: channel 0 goes -40,
                // -33, -26.
                const float level = -40.0f + static_cast<float>((frame * 7 + channel) % 30);
                messages.push_back(datagram("/level/" + std::string(group) + "/" + std::to_string(channel), {level}));
            }
        }
        return intake_test::bundle(messages);
    };
    // Without a send port no fader request is built, so its strings do not enter the allocation
    // count.
    startReady(std::nullopt);
    // The first frames make the channels' storage; every later one reuses it,
    // so no tick allocates anything per channel.
    for (int frame = 0; frame < 40; ++frame) {
        listener->deliver(levels(frame));
        // Read after the delivery, so building and taking in the datagram is left out and only the
        // tick is measured.
        const std::size_t before = testing::allocationsOnThisThread();
        loop.advance(tick);
        const std::size_t allocations = testing::allocationsOnThisThread() - before;
        ASSERT_EQ(feed->readings().get(), monitor->readings().get());
        // The levels are small whole numbers, which float and double hold exactly, so no tolerance
        // is needed. The feed must show this frame's value, not the previous one.
        ASSERT_EQ(feed->readings()->at(ChannelGroup::output).at(channels - 1).level,
                  -40.0 + (frame * 7 + channels - 1) % 30);
        // The limit is the channel count of one group, 24. A single allocation per channel in just
        // one of the three groups would reach it, while a few fixed ones per tick stay below.
        if (frame >= 2) EXPECT_LT(allocations, std::size_t{channels}) << "frame " << frame;
    }
}

}  // namespace
}  // namespace peakwell
