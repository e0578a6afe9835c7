// The meter page's server on real sockets over loopback: a sharing host on
// the web transport, with plain TCP clients speaking HTTP. No advertiser, so
// no daemon is needed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/mobile/mobile_meter_host.hpp"
#include "core/platform/native_socket.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/platform/settings_store.hpp"
#include "core/web/web_request_host.hpp"
#include "core/web/web_viewer_transport.hpp"
#include "support/loopback_tcp_client.hpp"
#include "support/loopback_sharing_host.hpp"
#include "support/loopback_tcp_listener.hpp"
#include "support/open_descriptors.hpp"

namespace peakwell {
namespace {

// A browser stand-in: a loopback client that speaks HTTP.
class TestClient : public testing::LoopbackTcpClient {
public:
    using LoopbackTcpClient::LoopbackTcpClient;

    // Sends a whole request without a body; the blank line ends it. The default host is one the
    // server accepts, so only the tests of host names need to pass another.
    void request(const std::string& method, const std::string& path, const std::string& host = "127.0.0.1") {
        write(method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }

    // The status code of the answer, 0 before its first line.
    int status() const {
        // Twelve characters are the nine of "HTTP/1.1 " and three digits, so a partly received
        // status line never reaches stoi.
        if (received.rfind("HTTP/1.1 ", 0) != 0 || received.size() < 12) return 0;
        return std::stoi(received.substr(9, 3));
    }
    // Matches a whole line, exact in case, because both of its line ends are part of the search.
    bool hasHeader(const std::string& line) const { return head().find("\r\n" + line + "\r\n") != std::string::npos; }
    // Keeps the line end of the last header, without which hasHeader() could not find that one.
    // Before the blank line has arrived, npos + 2 wraps round to 1 and at most one character is
    // returned, so no header matches yet.
    std::string head() const { return received.substr(0, received.find("\r\n\r\n") + 2); }
    // The body, with a chunked one put together.
    std::string body() const {
        const auto end = received.find("\r\n\r\n");
        if (end == std::string::npos) return {};
        std::string rest = received.substr(end + 4);
        if (!hasHeader("Transfer-Encoding: chunked")) return rest;
        std::string joined;
        // For "5\r\nhello\r\n0\r\n\r\n" the size line ends at 1, the data starts at 3, and the
        // next size line is looked for at 1 + 2 + 5 + 2 = 10, where the size 0 ends the loop.
        std::size_t at = 0;
        for (;;) {
            const auto sizeEnd = rest.find("\r\n", at);
            if (sizeEnd == std::string::npos) break;
            const auto size = std::stoul(rest.substr(at, sizeEnd - at), nullptr, 16);
            // A chunk still on its way is left out, so this can be called again while a stream is
            // running.
            if (size == 0 || sizeEnd + 2 + size > rest.size()) break;
            joined += rest.substr(sizeEnd + 2, size);
            at = sizeEnd + 2 + size + 2;
        }
        return joined;
    }
    // The data of every complete server-sent event so far.
    std::vector<std::string> events() const {
        std::vector<std::string> found;
        // Works on the joined body, since one event may be spread over several chunks. Everything
        // is parsed anew on each call, so events keep their index as more arrive.
        const std::string text = body();
        std::size_t at = 0;
        while ((at = text.find("data: ", at)) != std::string::npos) {
            const auto end = text.find("\n\n", at);
            // Without its blank line the event is still incomplete and is not reported.
            if (end == std::string::npos) break;
            found.push_back(text.substr(at + 6, end - at - 6));
            at = end + 2;
        }
        return found;
    }
};

// The loop, host, port and frame come from the base class. A test replaces frame and calls
// meterStateDidChange() to have the viewers sent something new.
class WebViewerServerTest : public testing::LoopbackSharingHostTest {
protected:
    // Sets the address and the line source itself, over whatever the caller put there; the other
    // options are passed on as given.
    void startServer(WebViewerTransport::Options options = {}) {
        options.bindAddress = "127.0.0.1";
        // Reads frame at the time of each call, so a frame replaced later is served too. The fixed
        // 1.5 is the stream time that the /frame case looks for.
        options.currentLine = [this] { return frame.encodedLine(1.5); };
        startHost(std::make_shared<WebViewerTransport>(loop, nullptr, options));
    }

    std::unique_ptr<TestClient> get(const std::string& path, const std::string& method = "GET",
                                    const char* sourceAddress = nullptr) {
        // Returns as soon as the request is written, so callers have to wait for the answer. A
        // source address makes the client look like another neighbour to the server.
        auto client = std::make_unique<TestClient>(loop, port, 0, sourceAddress);
        client->startReading();
        client->request(method, path);
        return client;
    }

    std::unique_ptr<TestClient> viewerWithEvents(std::size_t count) {
        auto viewer = get("/frames");
        // Seeing an event proves that the server has taken the viewer on as a peer, which a
        // finished connect alone would not.
        EXPECT_TRUE(waitFor([&] { return viewer->events().size() >= count; })) << viewer->received;
        return viewer;
    }
};

TEST_F(WebViewerServerTest, AnswersEachPathAndMethod) {
    startServer();
    struct Case {
        std::string method;
        std::string path;
        int status;
        std::string header;
        std::string bodyPart;  // empty: the body must be empty
    };
    // HEAD must give the headers of GET with nothing after them. HEAD on /frames also has to end,
    // whereas a GET there would stay open and is therefore not in this table.
    const std::vector<Case> cases{
        {"GET", "/", 200, "Content-Type: text/html; charset=utf-8", "<canvas"},
        {"HEAD", "/", 200, "Content-Type: text/html; charset=utf-8", ""},
        {"GET", "/frame", 200, "Content-Type: application/json", "\"deviceName\":\"steady\",\"streamTime\":1.5}\n"},
        {"HEAD", "/frames", 200, "Content-Type: text/event-stream", ""},
        {"GET", "/index.html", 404, "Content-Type: text/plain; charset=utf-8", "Not found"},
        {"GET", "/../../etc/passwd", 404, "Connection: close", "Not found"},
        {"POST", "/", 405, "Allow: GET, HEAD", "Method not allowed"},
        {"DELETE", "/frames", 405, "Allow: GET, HEAD", "Method not allowed"},
        {"OPTIONS", "/frame", 405, "Allow: GET, HEAD", "Method not allowed"},
    };
    for (const auto& c : cases) {
        auto client = get(c.path, c.method);
        // Waits for the close, not just the status, so the whole body is there when it is
        // compared.
        ASSERT_TRUE(waitFor([&] { return client->ended; })) << c.method << " " << c.path;
        EXPECT_EQ(client->status(), c.status) << c.method << " " << c.path;
        EXPECT_TRUE(client->hasHeader(c.header)) << c.method << " " << c.path << "\n" << client->head();
        if (c.bodyPart.empty()) {
            EXPECT_EQ(client->body(), "") << c.method << " " << c.path;
        } else {
            EXPECT_NE(client->body().find(c.bodyPart), std::string::npos) << c.method << " " << c.path;
        }
    }
    // None of these requests opened a stream, so none may be left counted as a viewer.
    EXPECT_EQ(host->peerCount(), 0U);
}

TEST_F(WebViewerServerTest, ThePageMayRunOnlyItsOwnScriptAndReachOnlyThisServer) {
    startServer();
    auto page = get("/");
    ASSERT_TRUE(waitFor([&] { return page->ended; }));
    const std::string head = page->head();
    const auto at = head.find("\r\nContent-Security-Policy: ");
    ASSERT_NE(at, std::string::npos) << head;
    // 27 is the length of "\r\nContent-Security-Policy: ". The search for the end starts at + 2,
    // past the line end in front of the header, or it would find that one again.
    const std::string policy = head.substr(at + 27, head.find("\r\n", at + 2) - at - 27);
    // Everything is forbidden first, and the parts checked below open single exceptions to it.
    EXPECT_EQ(policy.rfind("default-src 'none'; ", 0), 0U) << policy;
    for (const char* part :
         {"script-src 'sha256-", "style-src 'sha256-", "connect-src 'self'", "frame-ancestors 'none'"}) {
        EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
    }
    // One word covers both 'unsafe-inline' and 'unsafe-eval', either of which would undo the
    // hashes.
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
}

// Only requests that name this computer are answered: a page elsewhere that
// rebinds its own name to this address still sends that name.
TEST_F(WebViewerServerTest, RequestsForAnotherHostNameAreRefused) {
    startServer();
    const auto names = LocalRequestHosts::ofThisComputer().names;
    ASSERT_FALSE(names.empty());
    struct Case {
        std::string host;
        int status;
    };
    // The last case starts with this computer's real name, so a check that compares only the
    // beginning of the host would let it through.
    const std::vector<Case> cases{
        {"127.0.0.1", 200},
        {"127.0.0.1:" + std::to_string(port), 200},
        {"localhost:" + std::to_string(port), 200},
        {names[1] + ":" + std::to_string(port), 200},  // the .local name
        {"meters.example.org", 421},
        {"meters.example.org:" + std::to_string(port), 421},
        {names[0] + ".example.org", 421},
    };
    for (const auto& c : cases) {
        for (const char* path : {"/", "/frame", "/frames"}) {
            auto client = std::make_unique<TestClient>(loop, port);
            client->startReading();
            client->request("GET", path, c.host);
            // An accepted /frames stays open, so waiting for the end alone would run into the time
            // limit.
            ASSERT_TRUE(waitFor([&] { return client->status() != 0 || client->ended; })) << c.host << path;
            EXPECT_EQ(client->status(), c.status) << c.host << " " << path;
            if (c.status == 421) {
                // "steady" is the device name in the served frame; a refusal must not carry meter
                // data.
                EXPECT_EQ(client->body().find("steady"), std::string::npos) << c.host << path;
            }
        }
    }
}

TEST_F(WebViewerServerTest, TakesThePreferredPortOrAFreeOneWhenItIsHeld) {
    std::uint16_t held = 0;
    // Listens before the server starts, so that the preferred port is already taken when the
    // server tries it.
    const int holder = testing::listeningLoopbackTcpSocket(held);

    std::vector<std::uint16_t> bound;
    WebViewerTransport::Options options;
    options.preferredPort = [held] { return held; };
    options.portBound = [&bound](std::uint16_t port) { bound.push_back(port); };
    startServer(options);
    EXPECT_NE(port, held);
    // The callback reports the port really bound, once, and not the failed attempt at the held
    // one.
    EXPECT_EQ(bound, std::vector<std::uint16_t>{port});
    const std::uint16_t fallback = port;

    // Switched off and on with the port free: the preferred one is taken.
    native_socket::close(holder);
    host->toggle();
    host->toggle();
    ASSERT_TRUE(host->listeningPort());
    EXPECT_EQ(*host->listeningPort(), held);
    // The preferred port is asked for again with each new listener; a fallback once used does not
    // stick.
    EXPECT_EQ(bound, (std::vector<std::uint16_t>{fallback, held}));
}

TEST_F(WebViewerServerTest, StreamsTheCompanionsLinesWithTheirHeartbeat) {
    startServer();
    auto viewer = viewerWithEvents(1);
    EXPECT_EQ(viewer->status(), 200);
    EXPECT_TRUE(viewer->hasHeader("Content-Type: text/event-stream"));
    // The retry line comes before any data and tells the browser to reconnect after 1000
    // milliseconds if the stream breaks off.
    EXPECT_EQ(viewer->body().rfind("retry: 1000\ndata: {", 0), 0U) << viewer->body();
    const auto first = viewer->events().front();
    // Stream times are taken out on both sides, because the server stamps its own while the
    // expected line is encoded with 0.
    EXPECT_EQ(testing::withoutStreamTime(first), testing::withoutStreamTime(*frame.encodedLine(0)));

    // Unchanged: the heartbeat repeats it, differing only in its stream time.
    ASSERT_TRUE(waitFor([&] { return viewer->events().size() >= 2; }));
    EXPECT_EQ(testing::withoutStreamTime(viewer->events()[1]), testing::withoutStreamTime(first));
    EXPECT_NE(viewer->events()[1], first);

    // A change goes out at once.
    frame = testing::sharedFrameNamed("changed");
    host->meterStateDidChange();
    // The limit of half a second is what tests "at once".
    ASSERT_TRUE(waitFor([&] { return viewer->events().back().find("\"changed\"") != std::string::npos; }, 0.5));
}

TEST_F(WebViewerServerTest, EightViewersAreServedAndANinthIsRefusedUntilOneLeaves) {
    startServer();
    std::vector<std::unique_ptr<TestClient>> viewers;
    viewers.reserve(8);
    for (int i = 0; i < 8; ++i) viewers.push_back(viewerWithEvents(1));
    auto ninth = get("/frames");
    // The ninth is answered and closed instead of being kept waiting for a place, and it does not
    // push out one of the eight.
    ASSERT_TRUE(waitFor([&] { return ninth->ended; }));
    EXPECT_EQ(ninth->status(), 503);
    EXPECT_EQ(host->peerCount(), 8U);

    frame = testing::sharedFrameNamed("after");
    host->meterStateDidChange();
    EXPECT_TRUE(waitFor([&] {
        for (const auto& viewer : viewers) {
            // Looks at the newest event only, since a viewer may have received any number of
            // heartbeats with the old frame before.
            if (viewer->events().back().find("\"after\"") == std::string::npos) return false;
        }
        return true;
    }));

    viewers.front()->close();
    // The server has to notice the close first; a viewer connecting while eight are still counted
    // would get the 503 as well.
    ASSERT_TRUE(waitFor([&] { return host->peerCount() == 7; }));
    auto next = viewerWithEvents(1);
    EXPECT_EQ(next->status(), 200);
}

TEST_F(WebViewerServerTest, AStalledViewerIsDroppedWhileTheOthersKeepTheirFrames) {
    WebViewerTransport::Options options;
    // With a small send buffer an unread stream blocks soon. A large one could take in many frames
    // before any send stalled.
    options.peerSendBufferBytes = 4096;
    startServer(options);
    auto steady = viewerWithEvents(1);
    // Asks for the stream, then never reads again.
    auto stalled = std::make_unique<TestClient>(loop, port, 4096);
    stalled->request("GET", "/frames");
    // Both must be streaming before the clock starts, or the time measured would include
    // connecting.
    ASSERT_TRUE(waitFor([&] { return host->readyPeerCount() == 2; }));

    int change = 0;
    const double started = loop.now();
    // Fifty changes a second, each with a new name, keep the server sending so that the unread
    // connection fills up.
    auto changes = loop.repeatEvery(0.02, [&] {
        frame = testing::sharedFrameNamed("change" + std::to_string(++change));
        host->meterStateDidChange();
    });
    ASSERT_TRUE(waitFor([&] { return host->peerCount() == 1; }));
    const double dropped = loop.now() - started;
    // The time counts from the first change and so includes filling the buffers. It can't be
    // shorter than the stall limit, and the 3 seconds on top allow for the filling.
    EXPECT_GE(dropped, MobileMeterHost::stalledSendSeconds);
    EXPECT_LT(dropped, MobileMeterHost::stalledSendSeconds + 3.0);
    // Its connection is closed, not just forgotten.
    stalled->startReading();
    EXPECT_TRUE(waitFor([&] { return stalled->ended; }, 1.0));

    // The other one still gets every change.
    const auto seen = steady->events().size();
    // The changes are still running, so more than ten further events must come in after the other
    // viewer was dropped.
    EXPECT_TRUE(waitFor([&] { return steady->events().size() > seen + 10; }));
    EXPECT_FALSE(steady->ended);
}

TEST_F(WebViewerServerTest, ThreeHundredViewersComingAndGoingLeaveNoDescriptorOpen) {
    startServer();
    // One of everything first, so that lazily opened descriptors count in both.
    get("/frames")->close();
    ASSERT_TRUE(waitFor([&] { return host->peerCount() == 0; }));
    const auto before = testing::openDescriptorCount();
    for (int cycle = 0; cycle < 300; ++cycle) {
        auto viewer = viewerWithEvents(1);
        viewer->close();
        // Waiting for zero in each cycle keeps the viewers from overlapping, which could otherwise
        // reach the limit of eight and have one refused.
        ASSERT_TRUE(waitFor([&] { return host->peerCount() == 0; })) << cycle;
    }
    // Gives the loop a last chance to finish closing before the descriptors are counted.
    loop.runFor(0.1);
    EXPECT_EQ(testing::openDescriptorCount(), before);
}

TEST_F(WebViewerServerTest, OverlongRequestsAreRefused) {
    startServer();
    struct Case {
        std::string name;
        std::string request;
        int status;  // or the connection just closes
    };
    const std::vector<Case> cases{
        {"request line", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 414},
        {"one header", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + std::string(20000, 'b') + "\r\n\r\n", 431},
        {"many headers",
         [] {
             std::string text = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
             // No header is long here, but 800 of them at 23 to 25 bytes come to nearly 20,000
             // bytes, so it is the total that has to be limited.
             for (int i = 0; i < 800; ++i) text += "X-" + std::to_string(i) + ": abcdefghijklmnop\r\n";
             return text + "\r\n";
         }(),
         431},
    };
    for (const auto& c : cases) {
        auto client = std::make_unique<TestClient>(loop, port);
        client->startReading();
        // The server may answer and close while the request is still coming.
        client->writeWhileOpen(c.request);
        ASSERT_TRUE(waitFor([&] { return client->ended; })) << c.name;
        const int status = client->status();
        // A server that closes with input still unread may reset the connection, and the client
        // can then lose the answer; status 0 stands for that.
        EXPECT_TRUE(status == c.status || status == 0) << c.name << ": " << client->head();
        // The overlong text must not be sent back in the error page.
        EXPECT_EQ(client->body().find("aaaa"), std::string::npos) << c.name;
    }
}

TEST_F(WebViewerServerTest, ASlowRequestIsClosedAfterTheTimeout) {
    WebViewerTransport::Options options;
    options.requestTimeoutSeconds = 1;
    startServer(options);
    auto slow = std::make_unique<TestClient>(loop, port);
    slow->startReading();
    // The blank line is missing, so the request never becomes complete.
    slow->write("GET /frame HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const double started = loop.now();
    ASSERT_TRUE(waitFor([&] { return slow->ended; }));
    // The clock starts only after the connection was made, so slightly less than the full second
    // may be measured.
    EXPECT_GE(loop.now() - started, 0.9);
    EXPECT_LT(loop.now() - started, 3.0);
    EXPECT_EQ(slow->status(), 0);
}

// A request that keeps trickling in is closed all the same, counted from
// the connection's start.
TEST_F(WebViewerServerTest, ARequestTricklingInIsClosedAtItsDeadlineFromTheStart) {
    WebViewerTransport::Options options;
    options.requestTimeoutSeconds = 1;
    startServer(options);
    auto slow = std::make_unique<TestClient>(loop, port);
    slow->startReading();
    // These are 86 bytes, which at one every 0.2 seconds take about 17 seconds. A timeout that
    // began anew with each byte would not fire within the 3 seconds allowed below.
    const std::string request = "GET /frame HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(40, 'x');
    std::size_t sent = 0;
    auto trickle = loop.repeatEvery(0.2, [&] {
        if (!slow->ended && sent < request.size()) slow->writeWhileOpen(request.substr(sent++, 1));
    });
    const double started = loop.now();
    ASSERT_TRUE(waitFor([&] { return slow->ended; }));
    EXPECT_GE(loop.now() - started, 0.9);
    EXPECT_LT(loop.now() - started, 3.0);
    EXPECT_EQ(slow->status(), 0);
}

// Sixty connections from a dozen neighbours, each sending a byte now and
// then and opening a new connection whenever one is closed: a new browser
// still gets the page at once.
TEST_F(WebViewerServerTest, ANewBrowserGetsThePageWhileSixtyConnectionsTrickle) {
    startServer();
    std::vector<std::unique_ptr<TestClient>> trickling;
    std::vector<std::string> sources;
    sources.reserve(60);
    for (int i = 0; i < 60; ++i) sources.push_back("127.0.0." + std::to_string(2 + i % 12));
    const auto open = [&](std::size_t i) {
        auto client = std::make_unique<TestClient>(loop, port, 0, sources[i].c_str());
        client->startReading();
        // A "G" followed by nothing but "E"s never ends a line, so these requests stay incomplete
        // for good.
        client->writeWhileOpen("G");
        return client;
    };
    for (std::size_t i = 0; i < sources.size(); ++i) trickling.push_back(open(i));
    auto trickle = loop.repeatEvery(0.1, [&] {
        for (std::size_t i = 0; i < trickling.size(); ++i) {
            if (trickling[i]->ended) {
                // The slot is filled again on the next tick after a close, so closing connections
                // does not ease the load.
                trickling[i] = open(i);
            } else {
                trickling[i]->writeWhileOpen("E");
            }
        }
    });
    // Lets the load build up before the browser comes, so that it doesn't simply arrive first.
    loop.runFor(1.0);

    auto browser = get("/");
    ASSERT_TRUE(waitFor([&] { return browser->ended; }, 3.0));
    EXPECT_EQ(browser->status(), 200);
    EXPECT_NE(browser->body().find("<canvas"), std::string::npos);
    // Asks from a second address outside the twelve; this local frame is a client and hides the
    // fixture's frame.
    auto frame = get("/frame", "GET", "127.0.0.200");
    ASSERT_TRUE(waitFor([&] { return frame->ended; }, 3.0));
    EXPECT_EQ(frame->status(), 200);
}

TEST_F(WebViewerServerTest, OnlyAFewConnectionsMayBeWaitingForTheirRequest) {
    WebViewerTransport::Options options;
    // Per neighbour; every connection here comes from 127.0.0.1.
    options.maximumWaitingPerAddress = 3;
    startServer(options);
    std::vector<std::unique_ptr<TestClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<TestClient>(loop, port));
        waiting.back()->startReading();
        waiting.back()->write("GET / HTTP/1.1\r\n");
        // Lets the server accept and count this connection before the next one comes, so the
        // fourth is surely the one over the limit.
        loop.runFor(0.05);
    }
    auto refused = std::make_unique<TestClient>(loop, port);
    refused->startReading();
    ASSERT_TRUE(waitFor([&] { return refused->ended; }, 2.0));
    // The connection is closed without a status line, before any request was sent on it.
    EXPECT_EQ(refused->received, "");
    // The newcomer is turned away; those already waiting keep their places.
    for (const auto& client : waiting) EXPECT_FALSE(client->ended);

    // Once one of them has its answer, a new connection is taken again.
    waiting.front()->write("Host: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return waiting.front()->ended; }));
    EXPECT_EQ(waiting.front()->status(), 200);
    auto next = get("/frame");
    ASSERT_TRUE(waitFor([&] { return next->ended; }));
    EXPECT_EQ(next->status(), 200);

    // Another neighbour is not held up by this one's waiting connections.
    waiting.front()->close();
    waiting.front() = std::make_unique<TestClient>(loop, port);
    waiting.front()->write("GET / HTTP/1.1\r\n");
    loop.runFor(0.05);
    auto neighbour = get("/frame", "GET", "127.0.0.2");
    ASSERT_TRUE(waitFor([&] { return neighbour->ended; }));
    EXPECT_EQ(neighbour->status(), 200);
}

}  // namespace
}  // namespace peakwell
