// The sharing host on real TCP sockets over loopback, with real peers. The
// host runs without an advertiser here, so no daemon is needed.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/mobile/mobile_meter_host.hpp"
#include "core/mobile/tcp_mobile_meter_transport.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/platform/settings_store.hpp"

namespace peakwell {
namespace {

// Generous limits for waiting on a loaded machine; the assertions about
// timing use the host's own stream times or narrow windows measured on the
// loop's clock.
constexpr double patience = 10.0;

// A peer of the host: a plain TCP client on the test's loop that collects
// the lines it receives.
class TestPeer {
public:
    struct Line {
        std::string text;  // without its line feed
        double arrivedAt = 0;
    };

    TestPeer(PollMainLoop& loop, std::uint16_t port, int receiveBufferBytes = 0) : loop_(loop) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd_, 0);
        if (receiveBufferBytes > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connectedAt = loop.now();
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~TestPeer() { close(); }
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    void startReading() {
        watch_ = loop_.watchReadable(fd_, [this] { readAvailable(); });
    }
    void close() {
        watch_.cancel();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void writeByte() { ASSERT_EQ(::send(fd_, "x", 1, MSG_NOSIGNAL), 1); }
    std::uint16_t localPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(localPort()); }

    std::vector<Line> lines;
    std::size_t bytesReceived = 0;
    bool ended = false;
    double connectedAt = 0;

private:
    void readAvailable() {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got > 0) {
                bytesReceived += static_cast<std::size_t>(got);
                buffer_.append(chunk, static_cast<std::size_t>(got));
                std::size_t newline;
                while ((newline = buffer_.find('\n')) != std::string::npos) {
                    lines.push_back(Line{buffer_.substr(0, newline), loop_.now()});
                    buffer_.erase(0, newline + 1);
                }
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (got < 0 && errno == EINTR) continue;
            ended = true;  // end of stream or reset
            watch_.cancel();
            return;
        }
    }

    PollMainLoop& loop_;
    int fd_ = -1;
    std::string buffer_;
    Cancellable watch_;
};

// The text of the "deviceName" member of a line (the tests keep names free
// of quotes and escapes).
std::string deviceNameOf(const std::string& line) {
    const std::string key = "\"deviceName\":\"";
    const auto start = line.find(key);
    if (start == std::string::npos) return {};
    const auto end = line.find('"', start + key.size());
    return line.substr(start + key.size(), end - start - key.size());
}

std::string labelOf(const std::string& line) {
    const auto name = deviceNameOf(line);
    return name.substr(0, name.find(' '));
}

double streamTimeOf(const std::string& line) {
    const std::string key = "\"streamTime\":";
    const auto start = line.find(key);
    return start == std::string::npos ? -1.0 : std::stod(line.substr(start + key.size()));
}

std::string withoutStreamTime(const std::string& line) { return line.substr(0, line.find(",\"streamTime\":")); }

std::size_t openDescriptorCount() {
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) ++count;
        ::closedir(dir);
    }
    return count;
}

MobileMeterFrame frameLabelled(const std::string& label, std::size_t padding = 0) {
    std::vector<MobileMeterChannel> channels;
    for (int number = 1; number <= 24; ++number) channels.push_back(MobileMeterChannel{number, -30.5, -12.25, -3.5});
    std::string name = label;
    if (padding > 0) name += " " + std::string(padding, 'p');
    return MobileMeterFrame(
        {MobileMeterGroup{MobileMeterKind::input, channels}, MobileMeterGroup{MobileMeterKind::output, channels}},
        name);
}

class MobileHostLoopbackTest : public ::testing::Test {
protected:
    void startHost(int peerSendBufferBytes = 0) {
        TcpMobileMeterTransport::Options options;
        options.bindAddress = "127.0.0.1";
        options.peerSendBufferBytes = peerSendBufferBytes;
        auto transport = std::make_shared<TcpMobileMeterTransport>(loop, nullptr, options);
        host = MobileMeterHost::create(
            loop, settings, transport, [this] { return frame; }, {},
            [this](const std::string& line) { logLines.push_back(line); });
        host->toggle();
        ASSERT_TRUE(host->listeningPort());
        port = *host->listeningPort();
    }

    bool waitFor(const std::function<bool()>& condition, double seconds = patience) {
        return loop.runUntil(condition, seconds);
    }

    std::unique_ptr<TestPeer> connectReadingPeer() {
        auto peer = std::make_unique<TestPeer>(loop, port);
        peer->startReading();
        return peer;
    }

    std::optional<MobileMeterHost::PeerStatus> statusOf(const TestPeer& peer) const {
        for (const auto& status : host->peerStatuses()) {
            if (status.endpoint == peer.endpoint()) return status;
        }
        return std::nullopt;
    }

    void TearDown() override { EXPECT_TRUE(logLines.empty()) << logLines.front(); }

    PollMainLoop loop;
    SettingsStore settings;
    MobileMeterFrame frame = frameLabelled("steady");
    std::shared_ptr<MobileMeterHost> host;
    std::uint16_t port = 0;
    std::vector<std::string> logLines;
};

TEST_F(MobileHostLoopbackTest, EightPeersAreServedAndANinthIsClosedUntilOneLeaves) {
    startHost();
    std::vector<std::unique_ptr<TestPeer>> peers;
    peers.reserve(8);
    for (int i = 0; i < 8; ++i) peers.push_back(connectReadingPeer());
    ASSERT_TRUE(waitFor(
        [&] { return std::all_of(peers.begin(), peers.end(), [](auto& peer) { return !peer->lines.empty(); }); }));
    EXPECT_EQ(host->peerCount(), 8u);

    auto ninth = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return ninth->ended; }));
    EXPECT_EQ(ninth->bytesReceived, 0u);
    EXPECT_EQ(host->peerCount(), 8u);

    peers[2]->close();
    ASSERT_TRUE(waitFor([&] { return host->peerCount() == 7; }));
    auto tenth = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !tenth->lines.empty(); }));
    EXPECT_EQ(host->peerCount(), 8u);
    EXPECT_FALSE(tenth->ended);
}

TEST_F(MobileHostLoopbackTest, NewlyReadyPeerReceivesTheCurrentFrameAtOnce) {
    startHost();
    auto first = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !first->lines.empty(); }));
    // The first peer has just been served, so its heartbeat is a second away.
    frame = frameLabelled("current");
    auto second = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !second->lines.empty(); }));
    EXPECT_LT(second->lines[0].arrivedAt - second->connectedAt, 0.5);
    EXPECT_EQ(labelOf(second->lines[0].text), "current");
    EXPECT_EQ(first->lines.size(), 1u) << "the line went to the new peer alone";
}

TEST_F(MobileHostLoopbackTest, UnchangedFrameIsRepeatedEveryOneToOneAndAQuarterSeconds) {
    startHost();
    auto peer = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return peer->lines.size() >= 5; }, 20.0));
    for (std::size_t i = 1; i < peer->lines.size(); ++i) {
        const auto& previous = peer->lines[i - 1].text;
        const auto& next = peer->lines[i].text;
        // Stream times are the host's send times: the heartbeat timer of
        // 0.25 s repeats the line once 1.0 s have passed (a little slack for
        // a loaded machine).
        const double gap = streamTimeOf(next) - streamTimeOf(previous);
        EXPECT_GE(gap, 1.0) << i;
        EXPECT_LE(gap, 1.25 + 0.2) << i;
        EXPECT_EQ(withoutStreamTime(previous), withoutStreamTime(next));
        EXPECT_NE(previous, next);
    }
}

TEST_F(MobileHostLoopbackTest, PeerThatWritesAByteIsDropped) {
    startHost();
    auto chatty = connectReadingPeer();
    auto quiet = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return !chatty->lines.empty() && !quiet->lines.empty(); }));
    chatty->writeByte();
    ASSERT_TRUE(waitFor([&] { return chatty->ended; }));
    EXPECT_EQ(host->peerCount(), 1u);
    const auto before = quiet->lines.size();
    ASSERT_TRUE(waitFor([&] { return quiet->lines.size() > before; }));
    EXPECT_FALSE(quiet->ended);
}

TEST_F(MobileHostLoopbackTest, PeerThatStopsReadingIsDroppedWhileOthersKeepReceivingEveryLine) {
    constexpr int smallBuffer = 4096;
    startHost(smallBuffer);
    auto stalled = std::make_unique<TestPeer>(loop, port, smallBuffer);  // never reads
    auto reader1 = connectReadingPeer();
    auto reader2 = connectReadingPeer();
    ASSERT_TRUE(waitFor([&] { return host->readyPeerCount() == 3; }));

    // Big lines fill the stalled peer's small buffers within a few sends.
    std::optional<double> stuckSince;
    std::optional<double> droppedAt;
    int published = 0;
    for (int step = 1; step <= 40 && !droppedAt; ++step) {
        frame = frameLabelled("line-" + std::to_string(step), 60000);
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
        waitFor(
            [&] {
                if (auto status = statusOf(*stalled)) {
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
    startHost(smallBuffer);
    frame = frameLabelled("first", 200000);
    auto peer = std::make_unique<TestPeer>(loop, port, smallBuffer);
    ASSERT_TRUE(waitFor([&] {
        auto status = statusOf(*peer);
        return status && status->sendStartedAt.has_value();
    }));
    frame = frameLabelled("second", 200000);
    host->meterStateDidChange();
    frame = frameLabelled("third", 200000);
    host->meterStateDidChange();
    auto status = statusOf(*peer);
    ASSERT_TRUE(status && status->sendStartedAt && status->hasPending) << "the first line is still in flight";

    peer->startReading();
    ASSERT_TRUE(waitFor([&] { return peer->lines.size() >= 2; }));
    EXPECT_EQ(labelOf(peer->lines[0].text), "first");
    EXPECT_EQ(labelOf(peer->lines[1].text), "third");
    for (const auto& line : peer->lines) EXPECT_NE(labelOf(line.text), "second");
}

TEST_F(MobileHostLoopbackTest, ConnectDisconnectCyclesLeaveNoDescriptorOpen) {
    startHost();
    const auto before = openDescriptorCount();
    for (int cycle = 0; cycle < 200; ++cycle) {
        auto peer = connectReadingPeer();
        ASSERT_TRUE(waitFor([&] { return !peer->lines.empty(); })) << cycle;
        peer->close();
        ASSERT_TRUE(waitFor([&] { return host->peerCount() == 0; })) << cycle;
    }
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_FALSE(host->isPublishing());

    host->stop();
    EXPECT_EQ(openDescriptorCount(), before - 1) << "the listening socket is closed too";
}

}  // namespace
}  // namespace peakwell
