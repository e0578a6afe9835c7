// The sharing host on real TCP sockets over loopback, with real peers. The
// host runs without an advertiser here, so no daemon is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/mobile/mobile_meter_host.hpp"
#include "core/mobile/tcp_mobile_meter_transport.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/platform/settings_store.hpp"
#include "support/loopback_sharing_host.hpp"
#include "support/loopback_tcp_client.hpp"
#include "support/open_descriptors.hpp"

namespace peakwell {
namespace {

// A peer of the host: a loopback client that collects the lines it
// receives with the time each arrived.
class TestPeer : public testing::LoopbackTcpClient {
public:
    // Lines completed by one received piece become separate entries, each stamped as it is split
    // off. arrivedAt is therefore when the loop handled the line, not when the host sent it.
    struct Line {
        std::string text;  // without its line feed
        double arrivedAt = 0;
    };

    using LoopbackTcpClient::LoopbackTcpClient;

    void writeByte() { write("x"); }

    // Holds whole lines in arrival order; an unfinished tail stays in buffer_. A non-empty list
    // thus means the host has served this peer at least one full line, which the tests wait for.
    std::vector<Line> lines;

private:
    // TCP may cut or join lines at will, so pieces are gathered before they are split. "ab"
    // followed by "c\nde\nf" yields the lines "abc" and "de" and leaves "f" in the buffer for the
    // next piece.
    void didReceive(std::string_view piece) override {
        buffer_.append(piece);
        std::size_t newline;
        while ((newline = buffer_.find('\n')) != std::string::npos) {
            lines.push_back(Line{buffer_.substr(0, newline), loop().now()});
            buffer_.erase(0, newline + 1);
        }
    }

    std::string buffer_;
};

// The text of the "deviceName" member of a line (the tests keep names free
// of quotes and escapes).
std::string deviceNameOf(const std::string& line) {
    // The search is for raw text, not parsed JSON, so it depends on the encoder putting no blanks
    // around the colon. A line without the member gives an empty name.
    const std::string key = "\"deviceName\":\"";
    const auto start = line.find(key);
    if (start == std::string::npos) return {};
    const auto end = line.find('"', start + key.size());
    // In {"deviceName":"first"} the key starts at 1 and is 14 characters long, so the value starts
    // at 15; the closing quote is at 20, and 20 - 1 - 14 gives the length 5.
    return line.substr(start + key.size(), end - start - key.size());
}

// Cuts the device name at its first space, so "line-7 abc" gives "line-7". A name without a space
// is returned whole, because npos as a length means up to the end.
std::string labelOf(const std::string& line) {
    const auto name = deviceNameOf(line);
    return name.substr(0, name.find(' '));
}

// Returns -1 when the member is missing. std::stod stops at the first character that cannot belong
// to a number, so the text after the value needs no trimming.
double streamTimeOf(const std::string& line) {
    const std::string key = "\"streamTime\":";
    const auto start = line.find(key);
    return start == std::string::npos ? -1.0 : std::stod(line.substr(start + key.size()));
}

// The host's transport and the peers are driven by the same loop, so they make progress while a
// test waits. State read between two waits without running the loop stays put.
class MobileHostLoopbackTest : public testing::LoopbackSharingHostTest {
protected:
    // A small peerSendBufferBytes lets a send to a peer that does not read get stuck after little
    // data; the stall and in-flight tests depend on that.
    void startTcpHost(int peerSendBufferBytes = 0) {
        TcpMobileMeterTransport::Options options;
        options.bindAddress = "127.0.0.1";
        options.peerSendBufferBytes = peerSendBufferBytes;
        startHost(std::make_shared<TcpMobileMeterTransport>(loop, nullptr, options));
    }

    // Reading has to be started explicitly. Tests that need a stuck send construct TestPeer
    // directly and leave this step out.
    std::unique_ptr<TestPeer> connectReadingPeer() {
        auto peer = std::make_unique<TestPeer>(loop, port);
        peer->startReading();
        return peer;
    }

    // Peers are matched by endpoint. An empty result means that the host does not list the peer,
    // which the stall test takes as the moment of the drop.
    std::optional<MobileMeterHost::PeerStatus> statusOf(const TestPeer& peer) const {
        for (const auto& status : host->peerStatuses()) {
            if (status.endpoint == peer.endpoint()) return status;
        }
        return std::nullopt;
    }
};

TEST_F(MobileHostLoopbackTest, EightPeersAreServedAndANinthIsClosedUntilOneLeaves) {
    startTcpHost();
    std::vector<std::unique_ptr<TestPeer>> peers;
    peers.reserve(8);
    for (int i = 0; i < 8; ++i) peers.push_back(connectReadingPeer());
    // Waiting for a line at each of the eight makes sure they hold their places before the ninth
    // connects; otherwise the ninth could be accepted ahead of one of them.
    ASSERT_TRUE(waitFor(
        [&] { return std::all_of(peers.begin(), peers.end(), [](auto& peer) { return !peer->lines.empty(); }); }));
    EXPECT_EQ(host->peerCount(), 8u);

    auto ninth = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return ninth->ended; }));
    EXPECT_EQ(ninth->received.size(), 0u);
    EXPECT_EQ(host->peerCount(), 8u);

    peers[2]->close();
    // The tenth may connect only after the host has noticed the departure, or it would still be
    // counted against eight peers and be closed like the ninth.
    ASSERT_TRUE(waitFor([&] { return host->peerCount() == 7; }));
    auto tenth = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !tenth->lines.empty(); }));
    EXPECT_EQ(host->peerCount(), 8u);
    EXPECT_FALSE(tenth->ended);
}

TEST_F(MobileHostLoopbackTest, NewlyReadyPeerReceivesTheCurrentFrameAtOnce) {
    startTcpHost();
    auto first = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !first->lines.empty(); }));
    // The first peer has just been served, so its heartbeat is a second away.
    frame = testing::sharedFrameNamed("current");
    // The frame was replaced without calling meterStateDidChange, so the label "current" shows
    // that the host fetches the frame for a new peer and does not resend the previous line.
    auto second = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !second->lines.empty(); }));
    EXPECT_LT(second->lines[0].arrivedAt - second->connectedAt, 0.5);
    EXPECT_EQ(labelOf(second->lines[0].text), "current");
    EXPECT_EQ(first->lines.size(), 1u) << "the line went to the new peer alone";
}

TEST_F(MobileHostLoopbackTest, UnchangedFrameIsRepeatedEveryOneToOneAndAQuarterSeconds) {
    startTcpHost();
    auto peer = connectReadingPeer();
    // Five lines span four gaps of at most about 1.25 s, roughly 5 s together, so the 20 s limit
    // leaves ample room.
    ASSERT_TRUE(waitFor([&] { return peer->lines.size() >= 5; }, 20.0));
    for (std::size_t i = 1; i < peer->lines.size(); ++i) {
        const auto& previous = peer->lines[i - 1].text;
        const auto& next = peer->lines[i].text;
        // Stream times are the host's send times: the heartbeat timer of
        // 0.25 s repeats the line once 1.0 s have passed (a little slack for
        // a loaded machine).
        const double gap = streamTimeOf(next) - streamTimeOf(previous);
        EXPECT_GE(gap, 1.0) << i;
        // A timer tick 0.99 s after the last send comes too early and the next one falls at 1.24
        // s, which is why a gap can reach nearly 1.25 s.
        EXPECT_LE(gap, 1.25 + 0.2) << i;
        EXPECT_EQ(testing::withoutStreamTime(previous), testing::withoutStreamTime(next));
        EXPECT_NE(previous, next);
    }
}

TEST_F(MobileHostLoopbackTest, PeerThatWritesAByteIsDropped) {
    startTcpHost();
    auto chatty = connectReadingPeer();
    auto quiet = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !chatty->lines.empty() && !quiet->lines.empty(); }));
    chatty->writeByte();
    ASSERT_TRUE(waitFor([&] { return chatty->ended; }));
    EXPECT_EQ(host->peerCount(), 1u);
    // Counted after the drop, so one more line proves that the quiet peer is still being served
    // and not merely that it was served earlier.
    const auto before = quiet->lines.size();
    ASSERT_TRUE(waitFor([&] { return quiet->lines.size() > before; }));
    EXPECT_FALSE(quiet->ended);
}

TEST_F(MobileHostLoopbackTest, PeerThatStopsReadingIsDroppedWhileOthersKeepReceivingEveryLine) {
    constexpr int smallBuffer = 4096;
    startTcpHost(smallBuffer);
    auto stalled = std::make_unique<TestPeer>(loop, port, smallBuffer);  // never reads
    auto reader1 = connectReadingPeer();
    auto reader2 = connectReadingPeer();
    // The stalled peer never reads, so its lines cannot show that it is connected; the host's own
    // count of ready peers has to.
    ASSERT_TRUE(waitFor([&] { return host->readyPeerCount() == 3; }));

    // Big lines fill the stalled peer's small buffers within a few sends.
    std::optional<double> stuckSince;
    std::optional<double> droppedAt;
    int published = 0;
    // A step lasts at least 0.25 s unless the drop ends it, so 40 steps give the host 10 s or
    // more, well beyond the longest stall accepted below.
    for (int step = 1; step <= 40 && !droppedAt; ++step) {
        frame = testing::sharedFrameNamed("line-" + std::to_string(step), 60000);
        host->meterStateDidChange();
        published = step;
        const std::string label = "line-" + std::to_string(step);
        auto received = [&](TestPeer& peer) {
            return std::any_of(peer.lines.begin(), peer.lines.end(),
                               [&](const auto& line) { return labelOf(line.text) == label; });
        };
        ASSERT_TRUE(waitFor([&] { return received(*reader1) && received(*reader2); })) << label;
        // Let the loop run a little between changes, watching the stalled peer.
        const double until = loop.now() + 0.25;
        // The result is ignored on purpose: the predicate records what it sees and ends the wait
        // itself after 0.25 s, before the 1.0 s limit.
        waitFor(
            [&] {
                if (auto status = statusOf(*stalled)) {
                    // Overwritten while the peer is listed, so it ends up as the start of the last
                    // send seen, the one that never finished. A status without a running send
                    // leaves the earlier value alone.
                    if (status->sendStartedAt) stuckSince = status->sendStartedAt;
                } else if (!droppedAt) {
                    droppedAt = loop.now();
                }
                return droppedAt.has_value() || loop.now() >= until;
            },
            1.0);
    }
    ASSERT_TRUE(stuckSince);
    ASSERT_TRUE(droppedAt) << "the stalled peer was never dropped";
    const double stalledFor = *droppedAt - *stuckSince;
    std::printf("stalled for %.3f s before the drop\n", stalledFor);
    EXPECT_GE(stalledFor, 3.0);
    EXPECT_LE(stalledFor, 4.25 + 0.25);
    EXPECT_EQ(host->peerCount(), 2u);

    // Every line reached both readers, in order.
    for (auto* reader : {reader1.get(), reader2.get()}) {
        // Dropping adjacent repeats turns line-3, line-3, line-4 into line-3, line-4, while a
        // missing or swapped line still makes the comparison fail.
        std::vector<std::string> labels;  // heartbeats repeat a label; the first lines are "steady"
        for (const auto& line : reader->lines) {
            const auto label = labelOf(line.text);
            if (label.rfind("line-", 0) == 0 && (labels.empty() || labels.back() != label)) labels.push_back(label);
        }
        std::vector<std::string> expected;
        for (int step = 1; step <= published; ++step) expected.push_back("line-" + std::to_string(step));
        EXPECT_EQ(labels, expected);
        EXPECT_FALSE(reader->ended);
    }
}

TEST_F(MobileHostLoopbackTest, TwoQuickChangesDuringASendInFlightDeliverOnlyTheSecond) {
    constexpr int smallBuffer = 4096;
    startTcpHost(smallBuffer);
    // Set before the peer connects, so that the first line it is sent is already too big for the
    // small buffers and stays in flight.
    frame = testing::sharedFrameNamed("first", 200000);
    auto peer = std::make_unique<TestPeer>(loop, port, smallBuffer);
    ASSERT_TRUE(waitFor([&] {
        auto status = statusOf(*peer);
        return status && status->sendStartedAt.has_value();
    }));
    frame = testing::sharedFrameNamed("second", 200000);
    host->meterStateDidChange();
    frame = testing::sharedFrameNamed("third", 200000);
    host->meterStateDidChange();
    auto status = statusOf(*peer);
    // Checked before the peer starts reading: the loop has not run since the two changes, so both
    // fell within the same send and "third" had to take the place of "second".
    ASSERT_TRUE(status && status->sendStartedAt && status->hasPending) << "the first line is still in flight";

    peer->startReading();
    ASSERT_TRUE(waitFor([&] { return peer->lines.size() >= 2; }));
    EXPECT_EQ(labelOf(peer->lines[0].text), "first");
    EXPECT_EQ(labelOf(peer->lines[1].text), "third");
    for (const auto& line : peer->lines) EXPECT_NE(labelOf(line.text), "second");
}

TEST_F(MobileHostLoopbackTest, ConnectDisconnectCyclesLeaveNoDescriptorOpen) {
    startTcpHost();
    // Taken with the host listening and no peer connected, so the count includes the listening
    // socket. That is why the count after stop is expected to be one lower.
    const auto before = testing::openDescriptorCount();
    for (int cycle = 0; cycle < 200; ++cycle) {
        auto peer = connectReadingPeer();
        ASSERT_TRUE(waitFor([&] { return !peer->lines.empty(); })) << cycle;
        peer->close();
        // Closing the peer's end is not enough; the host must also have seen it and let go of its
        // own descriptor before the next cycle or the final count.
        ASSERT_TRUE(waitFor([&] { return host->peerCount() == 0; })) << cycle;
    }
    EXPECT_EQ(testing::openDescriptorCount(), before);
    EXPECT_FALSE(host->isPublishing());

    host->stop();
    EXPECT_EQ(testing::openDescriptorCount(), before - 1) << "the listening socket is closed too";
}

}  // namespace
}  // namespace peakwell
