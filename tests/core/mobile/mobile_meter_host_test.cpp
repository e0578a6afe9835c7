/*
 * Checks the host that shares meter frames with mobile clients: its switch, the retries of its
 * listener, the peers it accepts and the lines it sends them. A fake transport records attempts,
 * listeners and connections, and the tests deliver state changes by hand. Time is virtual, so
 * delays and heartbeats are exact and need no waiting. The usual path is to switch sharing on,
 * make the listener ready, connect a peer and make it ready; only then is a frame requested and
 * sent. A send stays in flight until the test completes it.
 */
#include "core/mobile/mobile_meter_host.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/mobile_frame/mobile_meter_protocol.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "support/fake_mobile_transport.hpp"

namespace peakwell {
namespace {

using Kind = MobileMeterTransportState::Kind;

using testing::FakeConnection;
using testing::FakeListener;
using testing::FakeTransport;

// The name tells frames apart in the tests, and the level gives a changed frame under the same
// name.
MobileMeterFrame frameNamed(const std::string& name, double level = -20.0) {
    return MobileMeterFrame({MobileMeterGroup{MobileMeterKind::input, {MobileMeterChannel{1, level, -10.0, 0.0}}}},
                            name);
}

class MobileMeterHostTest : public ::testing::Test {
protected:
    MobileMeterHostTest() {
        host = MobileMeterHost::create(
            loop, settings, transport,
            [this] {
                // Counting the requests shows whether the host builds frames that nobody would
                // receive.
                ++frameRequests;
                return currentFrame;
            },
            {}, [this](const std::string& line) { logLines.push_back(line); });
    }

    // The newest listener, which after a retry is no longer the first. At least one must have been
    // made before this is called.
    std::shared_ptr<FakeListener> listener() { return transport->listeners.back(); }

    // Switches sharing on and brings the listener to the ready state.
    std::shared_ptr<FakeListener> startListening() {
        host->toggle();
        auto made = listener();
        made->deliver(Kind::ready);
        return made;
    }

    // Leaves the peer's first line in flight, because becoming ready sends it at once. Tests that
    // expect further lines must complete that send first.
    std::shared_ptr<FakeConnection> readyPeer() {
        auto peer = listener()->connect();
        peer->becomeReady();
        return peer;
    }

    // Gives the gaps between successive attempts, so n attempts yield n - 1 delays and a single
    // attempt yields none.
    std::vector<double> attemptDelays() const {
        std::vector<double> delays;
        for (std::size_t i = 1; i < transport->attempts.size(); ++i) {
            delays.push_back(transport->attempts[i] - transport->attempts[i - 1]);
        }
        return delays;
    }

    // Starting at 1000 rather than 0 shows up any stream time taken straight from the loop instead
    // of counted from the host's creation.
    VirtualMainLoop loop{1000.0};
    SettingsStore settings;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>(loop);
    MobileMeterFrame currentFrame = frameNamed("first");
    int frameRequests = 0;
    std::vector<std::string> logLines;
    // Declared last and so destroyed first, while the loop, settings, transport and log its
    // callbacks use still exist.
    std::shared_ptr<MobileMeterHost> host;
};

// MARK: - Switch and listener

TEST_F(MobileMeterHostTest, SharingSwitchLivesInTheSettingsAndStartsTheListener) {
    EXPECT_FALSE(host->isEnabled());
    // With sharing off in the settings this must not even try to make a listener.
    host->startIfEnabled();
    EXPECT_TRUE(transport->attempts.empty());

    host->toggle();
    EXPECT_TRUE(settings.boolForKey("sharesMobileMeters"));
    ASSERT_EQ(transport->attempts.size(), 1u);
    EXPECT_EQ(listener()->service.name, "Peakwell");
    EXPECT_EQ(listener()->service.type, "_peakwell._tcp");
    EXPECT_TRUE(listener()->started);
    EXPECT_EQ(host->listeningPort(), 4242);

    host->startIfEnabled();  // already listening: nothing new
    EXPECT_EQ(transport->attempts.size(), 1u);

    host->toggle();
    EXPECT_FALSE(settings.boolForKey("sharesMobileMeters"));
    EXPECT_TRUE(listener()->cancelled);
    EXPECT_FALSE(host->isListening());
}

TEST_F(MobileMeterHostTest, StartIfEnabledStartsWhenTheSettingIsOn) {
    settings.setBool("sharesMobileMeters", true);
    host->startIfEnabled();
    EXPECT_EQ(transport->attempts.size(), 1u);
}

// A custom start function replaces the host's own start. It gets a listener that is already
// configured, and it has to call start itself.
TEST_F(MobileMeterHostTest, CustomStartListenerIsHandedTheConfiguredListener) {
    std::vector<MobileMeterService> started;
    auto custom = MobileMeterHost::create(loop, settings, transport, {}, [&](MobileMeterListener& made) {
        started.push_back(static_cast<FakeListener&>(made).service);
        made.start();
    });
    custom->toggle();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].name, "Peakwell");
    EXPECT_TRUE(listener()->started);
}

TEST_F(MobileMeterHostTest, CreationFailuresRetryAfterGrowingDelaysAndLogEachOnce) {
    transport->failCreation = true;
    host->toggle();
    // The next attempt would come at 39 s, so the run ends between two attempts with seven made.
    loop.advance(35.0);  // attempts at 0, 1, 3, 7, 15, 23 and 31 s
    EXPECT_EQ(attemptDelays(), (std::vector<double>{1, 2, 4, 8, 8, 8}));
    ASSERT_EQ(logLines.size(), transport->attempts.size());
    EXPECT_EQ(logLines.front(), "Mobile meter hosting failed: no sockets left");
}

// The delay goes back to 1 s when a listener becomes ready, not when it is merely made. The
// failure after that is retried after 1 s although the delay had reached 8 s.
TEST_F(MobileMeterHostTest, ReadyListenerResetsTheDelayToOneSecond) {
    transport->failCreation = true;
    host->toggle();
    loop.advance(7.0);  // attempts at 0, 1, 3, 7; the next delay is 8
    EXPECT_EQ(host->nextRetrySeconds(), 8);
    transport->failCreation = false;
    loop.advance(8.0);  // attempt at 15 makes a listener
    ASSERT_EQ(transport->listeners.size(), 1u);
    listener()->deliver(Kind::ready);
    EXPECT_EQ(host->nextRetrySeconds(), 1);

    const double failedAt = loop.now();
    listener()->deliver(Kind::failed, "daemon went away");
    EXPECT_TRUE(transport->listeners[0]->cancelled);
    EXPECT_FALSE(host->isListening());
    EXPECT_EQ(logLines.back(), "Mobile meter hosting failed: daemon went away");
    loop.advance(5.0);
    ASSERT_EQ(transport->attempts.size(), 6u);
    // Five attempts were made up to 15 s, so index 5 is the retry after the failure.
    EXPECT_DOUBLE_EQ(transport->attempts[5] - failedAt, 1.0);
    EXPECT_TRUE(host->isListening());
}

// Here each listener is created without trouble but fails before it is ready. That must not reset
// the delay, or a listener that can't register would be retried every second.
TEST_F(MobileMeterHostTest, FailuresBeforeReadyKeepGrowingTheDelay) {
    host->toggle();
    std::vector<double> failures;
    for (int i = 0; i < 5; ++i) {
        failures.push_back(loop.now());
        listener()->deliver(Kind::failed, "cannot register");
        const auto before = transport->attempts.size();
        while (transport->attempts.size() == before) loop.advance(0.5);
    }
    std::vector<double> delays;
    // Attempt 0 came from the switch, so failure i is answered by attempt i + 1.
    for (std::size_t i = 0; i < failures.size(); ++i) delays.push_back(transport->attempts[i + 1] - failures[i]);
    EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 8}));
    EXPECT_EQ(logLines.size(), 5u);
}

// A cancellation the host didn't ask for is retried like a failure, but it isn't logged as one.
TEST_F(MobileMeterHostTest, CancelledListenerRetriesWithoutLogLine) {
    startListening()->deliver(Kind::cancelled);
    EXPECT_FALSE(host->isListening());
    EXPECT_TRUE(host->isRetryPending());
    loop.advance(1.0);
    EXPECT_EQ(transport->attempts.size(), 2u);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(MobileMeterHostTest, SwitchingOffDuringTheWaitCancelsIt) {
    transport->failCreation = true;
    host->toggle();
    loop.advance(0.5);
    EXPECT_TRUE(host->isRetryPending());
    host->toggle();
    EXPECT_FALSE(host->isRetryPending());
    // Far longer than any delay, so a retry that was still waiting would have fired.
    loop.advance(60.0);
    EXPECT_EQ(transport->attempts.size(), 1u);
    EXPECT_EQ(logLines.size(), 1u);
}

// Stopping differs from switching off: the setting stays on, so startIfEnabled can start again
// later. Once stopped, the old listener's events must neither retry nor log.
TEST_F(MobileMeterHostTest, NoRetryAfterStop) {
    auto first = startListening();
    host->stop();
    EXPECT_TRUE(first->cancelled);
    first->deliver(Kind::cancelled);  // the cancellation stop() caused is ignored
    first->deliver(Kind::failed, "late");
    loop.advance(60.0);
    EXPECT_EQ(transport->attempts.size(), 1u);
    EXPECT_TRUE(logLines.empty());

    // A waiting retry is dropped too, and the delay starts over.
    transport->failCreation = true;
    host->startIfEnabled();  // still on in the settings
    loop.advance(2.0);       // attempts at once and 1 s later; the next waits until 3 s
    EXPECT_EQ(transport->attempts.size(), 3u);
    EXPECT_TRUE(host->isRetryPending());
    host->stop();
    // The delay is back at 1 s, so the next start doesn't inherit the waits of this one.
    EXPECT_EQ(host->nextRetrySeconds(), 1);
    loop.advance(60.0);
    EXPECT_EQ(transport->attempts.size(), 3u);
}

// The setting is read again when the retry falls due, so a change made without telling the host
// still counts.
TEST_F(MobileMeterHostTest, RetryDueWhileSharingOffDoesNothing) {
    transport->failCreation = true;
    host->toggle();
    settings.setBool("sharesMobileMeters", false);  // switched off behind the host's back
    loop.advance(10.0);
    EXPECT_EQ(transport->attempts.size(), 1u);
}

// Once a new listener has replaced it, an old one's cancellation must not bring the new one down.
// A connection still arriving through the old one is cancelled and not counted.
TEST_F(MobileMeterHostTest, EventsOfAnOldListenerAreIgnored) {
    auto first = startListening();
    first->deliver(Kind::failed, "gone");
    loop.advance(1.0);
    ASSERT_EQ(transport->listeners.size(), 2u);
    first->deliver(Kind::cancelled);
    EXPECT_TRUE(host->isListening());
    EXPECT_FALSE(host->isRetryPending());
    auto late = first->connect();
    EXPECT_TRUE(late->cancelled);
    EXPECT_EQ(host->peerCount(), 0u);
}

// MARK: - Peers

TEST_F(MobileMeterHostTest, AtMostEightPeersReadyOrNot) {
    // The limit of eight covers accepted connections, not just ready ones. Otherwise peers that
    // never become ready could pile up without bound.
    startListening();
    std::vector<std::shared_ptr<FakeConnection>> peers;
    peers.reserve(8);
    for (int i = 0; i < 8; ++i) peers.push_back(listener()->connect());
    peers[0]->becomeReady();
    EXPECT_EQ(host->peerCount(), 8u);
    EXPECT_TRUE(std::all_of(peers.begin(), peers.end(), [](auto& p) { return p->started && !p->cancelled; }));

    auto ninth = listener()->connect();
    EXPECT_TRUE(ninth->cancelled);
    // The ninth is turned away before it is started, so it uses no place.
    EXPECT_FALSE(ninth->started);
    EXPECT_EQ(host->peerCount(), 8u);

    // A failed peer gives up its place at once, and the next connection is accepted.
    peers[3]->deliver(Kind::failed, "reset");
    EXPECT_TRUE(peers[3]->cancelled);
    EXPECT_EQ(host->peerCount(), 7u);
    auto next = listener()->connect();
    EXPECT_FALSE(next->cancelled);
    EXPECT_EQ(host->peerCount(), 8u);
}

TEST_F(MobileMeterHostTest, FirstReadyPeerStartsPublishingAndGetsALine) {
    startListening();
    auto peer = listener()->connect();
    EXPECT_FALSE(host->isPublishing());
    // Time passes between connecting and becoming ready, which shows that the stream time is taken
    // when the line is made.
    loop.advance(2.5);
    peer->becomeReady();
    EXPECT_TRUE(host->isPublishing());
    ASSERT_EQ(peer->sends.size(), 1u);
    auto frame = peer->frameOfSend(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->deviceName, "first");
    EXPECT_DOUBLE_EQ(*frame->streamTime, 2.5);  // since the host's creation
    EXPECT_TRUE(peer->receive) << "the closure watch is armed";
}

// Peers are not expected to send, so anything received, like a closed connection, ends the peer.
// Publishing goes on until the last one has gone.
TEST_F(MobileMeterHostTest, AnythingFromThePeerRemovesIt) {
    startListening();
    auto quiet = readyPeer();
    auto chatty = readyPeer();
    chatty->receive();
    EXPECT_TRUE(chatty->cancelled);
    EXPECT_EQ(host->peerCount(), 1u);
    EXPECT_TRUE(host->isPublishing());
    quiet->receive();
    EXPECT_EQ(host->peerCount(), 0u);
    EXPECT_FALSE(host->isPublishing());
}

// A send that completes with an error drops the peer without a retry.
TEST_F(MobileMeterHostTest, SendErrorRemovesThePeer) {
    startListening();
    auto peer = readyPeer();
    peer->completeSend("Broken pipe");
    EXPECT_TRUE(peer->cancelled);
    EXPECT_EQ(host->peerCount(), 0u);
}

// The late peer doesn't wait for a change or a heartbeat. Its line must not shift the schedule of
// the others, so the first peer's next line is still due at 0.6 + 0.4 = 1.0 s.
TEST_F(MobileMeterHostTest, NewlyReadyPeerGetsTheCurrentFrameAtOnce) {
    startListening();
    auto first = readyPeer();
    first->completeSend();
    loop.advance(0.6);
    currentFrame = frameNamed("now");
    auto second = readyPeer();
    ASSERT_EQ(second->sends.size(), 1u);
    EXPECT_EQ(second->frameOfSend(0)->deviceName, "now");
    EXPECT_EQ(first->sends.size(), 1u) << "only the new peer is served";
    // The heartbeat bookkeeping is untouched: the first peer's heartbeat
    // still comes 1.0 s after its own line, with the current frame.
    loop.advance(0.4);
    ASSERT_EQ(first->sends.size(), 2u);
    EXPECT_EQ(first->frameOfSend(1)->deviceName, "now");
}

// A peer holds at most one waiting line, and a newer one replaces it. A slow peer therefore skips
// "second" and gets "third", and no backlog builds up.
TEST_F(MobileMeterHostTest, OnlyTheNewestPendingLineFollowsTheSendInFlight) {
    startListening();
    auto peer = readyPeer();  // line 1 in flight
    currentFrame = frameNamed("second");
    host->meterStateDidChange();
    currentFrame = frameNamed("third");
    host->meterStateDidChange();
    EXPECT_EQ(peer->sends.size(), 1u);
    peer->completeSend();
    ASSERT_EQ(peer->sends.size(), 2u);
    EXPECT_EQ(peer->frameOfSend(1)->deviceName, "third");
    peer->completeSend();
    EXPECT_EQ(peer->sends.size(), 2u) << "nothing else waits";
}

// The limit counts from the start of the unfinished send, not from the last heartbeat. The healthy
// peer finishes each send and is unaffected when the other is dropped.
TEST_F(MobileMeterHostTest, StalledPeerIsDroppedThreeSecondsAfterItsSendStarted) {
    startListening();
    auto stalled = readyPeer();
    auto healthy = readyPeer();
    healthy->completeSend();
    // Small steps let the healthy peer complete soon after each heartbeat; the bound of 400 steps
    // ends the loop at about 4 s if nothing is dropped.
    for (int step = 0; step < 400 && !stalled->cancelled; ++step) {
        loop.advance(0.01);
        if (healthy->inFlight()) healthy->completeSend();
    }
    ASSERT_TRUE(stalled->cancelled);
    // Adding up steps of 0.01 leaves rounding errors, hence the tolerance.
    EXPECT_NEAR(stalled->cancelledAt - stalled->sends[0].at, 3.0, 1e-9);  // the heartbeat at 3.0 s finds it
    EXPECT_EQ(host->peerCount(), 1u);
    EXPECT_EQ(healthy->sends.size(), 4u);  // at 0, 1, 2 and 3 s
    EXPECT_TRUE(host->isPublishing());
}

TEST_F(MobileMeterHostTest, StalledPeerIsDroppedByAMeterChangeAtOrAfterThreeSeconds) {
    startListening();
    auto stalled = readyPeer();
    loop.advance(2.99);
    host->meterStateDidChange();
    // At 2.99 s the send is still within its limit, so the change leaves the peer connected.
    EXPECT_FALSE(stalled->cancelled);
    loop.advance(0.01);
    currentFrame = frameNamed("changed");
    host->meterStateDidChange();
    EXPECT_TRUE(stalled->cancelled);
    EXPECT_FALSE(host->isPublishing()) << "it was the only ready peer";
}

TEST_F(MobileMeterHostTest, HeartbeatRepeatsAnUnchangedFrameEverySecond) {
    startListening();
    auto peer = readyPeer();
    for (int step = 0; step < 400; ++step) {
        // The send has to be completed, or the peer would be dropped as stalled after three
        // seconds.
        if (peer->inFlight()) peer->completeSend();
        loop.advance(0.01);
    }
    ASSERT_EQ(peer->sends.size(), 4u);
    for (std::size_t i = 1; i < peer->sends.size(); ++i) {
        EXPECT_NEAR(peer->sends[i].at - peer->sends[i - 1].at, 1.0, 1e-9);
    }
    // Consecutive lines differ only in their stream time.
    for (std::size_t i = 1; i < peer->sends.size(); ++i) {
        auto previous = *peer->frameOfSend(i - 1);
        auto next = *peer->frameOfSend(i);
        EXPECT_NE(previous.streamTime, next.streamTime);
        // With the stream times made equal, the comparison covers everything else in the frame.
        previous.streamTime = next.streamTime;
        EXPECT_EQ(previous, next);
    }
}

TEST_F(MobileMeterHostTest, UnchangedFrameIsNotResentBeforeTheHeartbeatIsDue) {
    // The heartbeat counts from the latest line; the timer ticks every 0.25 s
    // from the start, so the repeat goes out at the first tick 1 s or more
    // after that line.
    struct Case {
        double lastLine;
        double repeat;
    };
    // A line at 0.1 s makes the repeat due at 1.1 s, and the next tick is at 1.25 s. One at 0.3 s
    // is due at 1.3 s, and the next tick is at 1.5 s.
    for (const Case c : {Case{0.1, 1.25}, Case{0.3, 1.5}}) {
        SCOPED_TRACE(c.lastLine);
        const double start = loop.now();
        startListening();
        auto peer = readyPeer();
        peer->completeSend();
        loop.advance(c.lastLine);
        // The frame is the same as the one just sent, so this call must send nothing.
        host->meterStateDidChange();
        EXPECT_EQ(peer->sends.size(), 1u);
        // The level depends on the case, giving -19.1 and then -19.3, so it also differs from the
        // frame the previous case left behind.
        currentFrame = frameNamed("first", -19.0 - c.lastLine);
        host->meterStateDidChange();
        ASSERT_EQ(peer->sends.size(), 2u);
        peer->completeSend();
        // Stops 0.02 s short of the expected tick; the next step ends 0.02 s past it, so the
        // repeat must fall in between.
        loop.advance(c.repeat - c.lastLine - 0.02);
        EXPECT_EQ(peer->sends.size(), 2u);
        loop.advance(0.04);
        ASSERT_EQ(peer->sends.size(), 3u);
        EXPECT_NEAR(peer->sends[2].at - start, c.repeat, 1e-9);
        host->toggle();  // sharing off: the next case starts afresh
        ASSERT_FALSE(host->isPublishing());
        loop.advance(1);
    }
}

// The last frame sent must be forgotten with the last peer. If it were kept, the next peer's first
// line could be held back as unchanged.
TEST_F(MobileMeterHostTest, LosingTheLastReadyPeerStopsPublishingAndForgetsTheFrame) {
    startListening();
    auto peer = readyPeer();
    peer->completeSend();
    peer->receive();
    EXPECT_FALSE(host->isPublishing());
    const int requests = frameRequests;
    host->meterStateDidChange();
    loop.advance(5.0);
    EXPECT_EQ(frameRequests, requests) << "no frame is made while nobody is served";

    auto next = readyPeer();
    ASSERT_EQ(next->sends.size(), 1u) << "a fresh line at once, though the frame is unchanged";
}

TEST_F(MobileMeterHostTest, MeterChangeWithoutReadyPeersDoesNothing) {
    startListening();
    // The connection counts as a peer but can't be sent to yet, so neither a change nor a
    // heartbeat may request a frame.
    auto pending = listener()->connect();  // accepted, not ready
    host->meterStateDidChange();
    loop.advance(3.0);
    EXPECT_EQ(frameRequests, 0);
    EXPECT_TRUE(pending->sends.empty());
}

TEST_F(MobileMeterHostTest, StreamTimeCountsFromTheHostsCreationAcrossRestarts) {
    loop.advance(10.0);
    // The comma operator runs startListening first and then yields the ready peer; the listener
    // has to exist before a peer can connect to it.
    auto peer = (startListening(), readyPeer());
    EXPECT_DOUBLE_EQ(*peer->frameOfSend(0)->streamTime, 10.0);
    host->toggle();
    EXPECT_TRUE(peer->cancelled);
    EXPECT_EQ(host->peerCount(), 0u);
    loop.advance(5.0);
    startListening();
    auto again = readyPeer();
    // 10 s before the first start and 5 s while sharing was off: the count neither pauses nor
    // restarts.
    EXPECT_DOUBLE_EQ(*again->frameOfSend(0)->streamTime, 15.0);
}

// Both the ready peer and the one still connecting are cancelled, and their later callbacks must
// not bring them back.
TEST_F(MobileMeterHostTest, StopCancelsEveryPeerAndTheTimer) {
    startListening();
    auto a = readyPeer();
    auto b = listener()->connect();
    host->stop();
    EXPECT_TRUE(a->cancelled);
    EXPECT_TRUE(b->cancelled);
    EXPECT_FALSE(host->isPublishing());
    a->completeSend();  // a late completion finds nobody
    b->becomeReady();
    EXPECT_EQ(host->peerCount(), 0u);
    // Nothing is left scheduled on the loop, neither a heartbeat nor a retry.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(MobileMeterHostTest, HostWithoutFrameProviderSendsAnEmptyFrame) {
    // The fixture's own host was never switched on, so the transport's newest listener belongs to
    // this one.
    auto bare = MobileMeterHost::create(loop, settings, transport, {});
    bare->toggle();
    listener()->deliver(Kind::ready);
    auto peer = listener()->connect();
    peer->becomeReady();
    ASSERT_EQ(peer->sends.size(), 1u);
    auto frame = peer->frameOfSend(0);
    ASSERT_TRUE(frame);
    // Without a provider the peer still gets a valid line, which has no groups and no device name.
    EXPECT_TRUE(frame->groups.empty());
    EXPECT_FALSE(frame->deviceName);
}

TEST_F(MobileMeterHostTest, WithoutATransportTheHostListensOnTcp) {
    // The listener is made but not started, so nothing is advertised.
    MobileMeterListener* made = nullptr;
    auto standard = MobileMeterHost::create(
        loop, settings, nullptr, {}, [&](MobileMeterListener& listener) { made = &listener; },
        [this](const std::string& line) { logLines.push_back(line); });
    settings.setBool(MobileMeterHost::sharingKey, true);
    standard->startIfEnabled();
    ASSERT_NE(made, nullptr);
    // The host counts as listening as soon as it holds a listener, although this one was never
    // started.
    EXPECT_TRUE(standard->isListening());
    EXPECT_NE(standard->listeningPort().value_or(0), 0);  // a port the system chose
    EXPECT_FALSE(standard->isRetryPending());
    EXPECT_TRUE(logLines.empty());
}

// The test keeps the fake listener and peer alive after the host has gone, so their handlers can
// still be called. These must find that the host no longer exists and do nothing, except that a
// new connection is cancelled rather than left open.
TEST_F(MobileMeterHostTest, DestroyedHostLeavesHandlersHarmless) {
    startListening();
    auto peer = readyPeer();
    auto made = listener();
    host.reset();
    EXPECT_TRUE(made->cancelled);
    EXPECT_TRUE(peer->cancelled);
    peer->completeSend();
    peer->receive();
    made->deliver(Kind::failed, "late");
    auto late = made->connect();
    EXPECT_TRUE(late->cancelled);
    loop.advance(10.0);
    EXPECT_TRUE(logLines.empty());
}

}  // namespace
}  // namespace peakwell
