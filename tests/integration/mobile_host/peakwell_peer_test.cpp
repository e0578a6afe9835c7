// peakwell-peer end to end against hosts on loopback: a real sharing host,
// and scripted servers for the stream's failure cases.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/mobile/mobile_meter_host.hpp"
#include "core/mobile/tcp_mobile_meter_transport.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/platform/settings_store.hpp"
#include "support/build_folders.hpp"
#include "support/loopback_tcp_listener.hpp"

// POSIX leaves the declaration of environ to the program. It is passed to posix_spawn below, so
// the child runs with the test's own environment.
extern char** environ;

namespace peakwell {
namespace {

struct Finished {
    int exitStatus = -1;  // -1: killed by a signal, or did not finish
    std::string out;
    std::string err;
};

// peakwell-peer as a child process whose output the test's loop collects.
class PeerProcess {
public:
    // The loop callbacks set up here keep references to members of this object, so it has to stay
    // at one address until the destructor cancels them.
    PeerProcess(PollMainLoop& loop, const std::vector<std::string>& arguments) : loop_(loop) {
        int outPipe[2];
        int errPipe[2];
        // O_CLOEXEC closes the original pipe ends in the child. The copies made by dup2 do not
        // inherit the flag, so the child keeps just its standard output and error.
        EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        const std::string program = testing::programFolder() + "/peakwell-peer";
        // The pointers refer to strings owned by program and arguments, which stay alive across
        // the spawn call. The list has to end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0) << program;
        posix_spawn_file_actions_destroy(&actions);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        // The parent's copies of the write ends are closed by now. If they stayed open, the pipes
        // would never report their end and wait would run into its time limit.
        collect(outPipe[0], result_.out, outWatch_, outOpen_);
        collect(errPipe[0], result_.err, errWatch_, errOpen_);
    }
    ~PeerProcess() {
        // A child that was not waited for is killed and reaped, so a failed assertion leaves
        // neither a running process nor a zombie behind.
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        outWatch_.cancel();
        errWatch_.cancel();
    }

    // Runs the loop until the process has ended and its output is read.
    Finished wait(double seconds = 30.0) {
        // The end of a process is no loop event; look for it often.
        auto tick = loop_.repeatEvery(0.01, [] {});
        // Exit alone is not enough, since the last output may still sit in the pipes; both must
        // have reported their end as well. Hosts and servers on the same loop are served during
        // this wait.
        loop_.runUntil([this] { return exited() && !outOpen_ && !errOpen_; }, seconds);
        EXPECT_TRUE(reaped_) << "peakwell-peer did not finish; stdout so far:\n" << result_.out;
        return result_;
    }
    void signal(int number) { ::kill(pid_, number); }
    const std::string& out() const { return result_.out; }

private:
    // Takes one chunk per readiness event. A read of 0 bytes means that the write end is closed;
    // an error other than EINTR is treated as the end too, so that wait cannot hang on a broken
    // pipe.
    void collect(int fd, std::string& into, Cancellable& watch, bool& open) {
        open = true;
        watch = loop_.watchReadable(fd, [fd, &into, &watch, &open] {
            char chunk[4096];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0) {
                into.append(chunk, static_cast<std::size_t>(got));
                return;
            }
            if (got < 0 && errno == EINTR) return;
            open = false;
            watch.cancel();
            ::close(fd);
        });
    }
    // WNOHANG keeps the loop from blocking. A child can be reaped just once, so the outcome is
    // remembered, and the destructor then leaves the pid alone, which the system may have given to
    // another process.
    bool exited() {
        if (reaped_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return reaped_;
    }

    PollMainLoop& loop_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    Finished result_;
    Cancellable outWatch_;
    Cancellable errWatch_;
    bool outOpen_ = false;
    bool errOpen_ = false;
};

// A server that greets its first connection with fixed bytes and then stays
// silent, noting when a peer closes its side.
class ScriptedServer {
public:
    ScriptedServer(PollMainLoop& loop, std::string greeting) : loop_(loop), greeting_(std::move(greeting)) {
        // The helper picks a free port and stores it in port, which the tests then pass to the
        // peer.
        fd_ = testing::listeningLoopbackTcpSocket(port);
        accepting_ = loop_.watchReadable(fd_, [this] { acceptOne(); });
    }
    ~ScriptedServer() {
        accepting_.cancel();
        for (auto& connection : connections_) {
            connection->watch.cancel();
            ::close(connection->fd);
        }
        ::close(fd_);
    }

    std::uint16_t port = 0;
    // Counts later connections too, although only the first is greeted; a value of 2 is how a test
    // recognises a reconnect.
    int accepted = 0;
    int closedByPeer = 0;

private:
    struct Connection {
        int fd;
        Cancellable watch;
    };

    // The accepted socket is still blocking while the greeting goes out, so a long greeting is
    // sent in full without handling a full buffer. It becomes non-blocking afterwards for the
    // readiness callback.
    void acceptOne() {
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return;
        ++accepted;
        std::size_t sent = 0;
        while (accepted == 1 && sent < greeting_.size()) {
            // The peer may hang up in the middle of the greeting. MSG_NOSIGNAL turns that into an
            // error return, where SIGPIPE would end the whole test program.
            const ssize_t written = ::send(peer, greeting_.data() + sent, greeting_.size() - sent, MSG_NOSIGNAL);
            if (written <= 0) break;
            sent += static_cast<std::size_t>(written);
        }
        ::fcntl(peer, F_SETFL, O_NONBLOCK);
        // The callback holds a bare pointer to the connection, while connections_ owns it.
        // Allocating it separately keeps the address valid when the vector grows, and no ownership
        // cycle arises through the watch.
        auto connection = std::make_shared<Connection>(Connection{peer, {}});
        connection->watch = loop_.watchReadable(peer, [this, raw = connection.get()] {
            char byte;
            const ssize_t got = ::recv(raw->fd, &byte, 1, 0);
            if (got < 0 && errno == EAGAIN) return;
            // Both an orderly close and a reset count as closed by the peer. Cancelling the watch
            // is needed because the closed socket stays readable and would be counted again; the
            // descriptor itself is closed in the destructor.
            if (got <= 0) {
                ++closedByPeer;
                raw->watch.cancel();
            }
        });
        connections_.push_back(connection);
    }

    PollMainLoop& loop_;
    std::string greeting_;
    int fd_ = -1;
    Cancellable accepting_;
    std::vector<std::shared_ptr<Connection>> connections_;
};

// The printed form of exampleFrame without its stream time line. Minus infinity prints as -inf, a
// channel without values as "no reading", and a missing fader value leaves that part out.
const char* const exampleText =
    "Device: Studio Interface\n"
    "Input\n"
    "   1  level -18.5 dBFS  peak -12.25 dBFS  fader -3.5 dB\n"
    "   2  level -inf dBFS  peak -inf dBFS\n"
    "Output\n"
    "   1  no reading\n"
    "   2  level -40.5 dBFS  peak -30.5 dBFS\n";

MobileMeterFrame exampleFrame() {
    const double silence = -std::numeric_limits<double>::infinity();
    return MobileMeterFrame({MobileMeterGroup{MobileMeterKind::input,
                                              {MobileMeterChannel{1, -18.5, -12.25, -3.5},
                                               MobileMeterChannel{2, silence, silence, std::nullopt}}},
                             MobileMeterGroup{MobileMeterKind::output,
                                              {MobileMeterChannel{1, std::nullopt, std::nullopt, std::nullopt},
                                               MobileMeterChannel{2, -40.5, -30.5, std::nullopt}}}},
                            "Studio Interface");
}

// Removes the lines that start with the prefix, including their line feeds, and copies the others
// unchanged. In "ab\ncd" the first line is cut as "ab\n" with end at 2, and "cd" is handled as a
// last line without a line feed.
std::string withoutLine(const std::string& text, const std::string& prefix) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const auto line = text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (line.rfind(prefix, 0) != 0) out += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

class PeakwellPeerTest : public ::testing::Test {
protected:
    // The temporary process object lives until wait has returned its copy of the result. Calling
    // ::waitpid directly instead would starve a host or server that runs on this loop.
    Finished runPeer(const std::vector<std::string>& arguments) { return PeerProcess(loop, arguments).wait(); }

    PollMainLoop loop;
};

TEST_F(PeakwellPeerTest, HelpDescribesTheOptions) {
    const auto result = runPeer({"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("Usage: peakwell-peer"), std::string::npos);
    EXPECT_NE(result.out.find("--connect HOST:PORT"), std::string::npos);
    EXPECT_TRUE(result.err.empty());
}

TEST_F(PeakwellPeerTest, BadArgumentsExitWithUsageStatus) {
    // Each message is a fragment that must occur in the error output, not the full text. Ports 0
    // and 65536 are the values just outside the valid range of 1 to 65535.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--bogus"}, "unknown option --bogus"},
        {{"--connect"}, "option --connect needs HOST:PORT"},
        {{"--connect", "127.0.0.1"}, "expected HOST:PORT"},
        {{"--connect", "127.0.0.1:0"}, "invalid port \"0\""},
        {{"--connect", "127.0.0.1:65536"}, "invalid port \"65536\""},
        {{"--connect", "::1:80"}, "brackets"},
        {{"--timeout", "soon"}, "invalid timeout \"soon\""},
        {{"--once=yes"}, "takes no value"},
        {{"--connect=127.0.0.1:5", "--name", "Peakwell"}, "--name only applies"},
        {{"stray"}, "unexpected argument \"stray\""},
    };
    for (const auto& [arguments, message] : cases) {
        const auto result = runPeer(arguments);
        EXPECT_EQ(result.exitStatus, 2) << arguments[0];
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Try 'peakwell-peer --help'"), std::string::npos);
        EXPECT_TRUE(result.out.empty());
    }
}

TEST_F(PeakwellPeerTest, UnreachablePortIsAConnectionFailure) {
    // Listening first yields a port number that was free a moment ago; closing the socket again
    // makes a connection to it be refused instead of timing out.
    std::uint16_t port = 0;
    ::close(testing::listeningLoopbackTcpSocket(port));  // nothing listens there any more
    const auto result = runPeer({"--once", "--connect", "127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "peakwell-peer: cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused\n");
    EXPECT_TRUE(result.out.empty());
}

TEST_F(PeakwellPeerTest, OncePrintsTheHostsFrame) {
    SettingsStore settings;
    TcpMobileMeterTransport::Options options;
    options.bindAddress = "127.0.0.1";
    auto host =
        MobileMeterHost::create(loop, settings, std::make_shared<TcpMobileMeterTransport>(loop, nullptr, options),
                                [] { return exampleFrame(); });
    host->toggle();
    ASSERT_TRUE(host->listeningPort());

    const auto result = runPeer({"--once", "--connect", "127.0.0.1:" + std::to_string(*host->listeningPort())});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The stream time differs from run to run, so its line is removed before the exact comparison
    // and its presence is checked separately. The leading line feed in that check ties it to the
    // start of a line.
    EXPECT_EQ(withoutLine(result.out, "Stream time: "), exampleText);
    EXPECT_NE(result.out.find("\nStream time: "), std::string::npos);
}

TEST_F(PeakwellPeerTest, SilentHostIsReportedStale) {
    ScriptedServer server(loop, "");
    const auto result = runPeer({"--once", "--connect", "127.0.0.1:" + std::to_string(server.port)});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("no fresh frame from 127.0.0.1:" + std::to_string(server.port) + " within 2.4 s"),
              std::string::npos)
        << result.err;
}

TEST_F(PeakwellPeerTest, OversizedLineDropsTheConnection) {
    // One byte over the limit of 16384 and without a line feed, so the peer has to give up on
    // length alone and cannot wait for the line to end.
    ScriptedServer server(loop, std::string(16385, 'x'));
    const auto result = runPeer({"--once", "--connect", "127.0.0.1:" + std::to_string(server.port)});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("sent a line longer than 16384 bytes; connection dropped"), std::string::npos)
        << result.err;
    // The child has already exited here, but the server learns of the closed connection only when
    // the loop runs again.
    EXPECT_TRUE(loop.runUntil([&] { return server.closedByPeer == 1; }, 10.0));
}

TEST_F(PeakwellPeerTest, TimedOutStreamShowsTheLayoutWithoutValuesAndReconnects) {
    auto line = exampleFrame().encodedLine(0.0);
    ASSERT_TRUE(line);
    ScriptedServer server(loop, *line);  // one frame, then silence
    PeerProcess peer(loop, {"--connect", "127.0.0.1:" + std::to_string(server.port)});
    ASSERT_TRUE(loop.runUntil([&] { return peer.out().find(": stale") != std::string::npos; }, 15.0)) << peer.out();
    // The second connection gets no greeting, so nothing new is printed after the stale layout and
    // the exact comparisons below hold.
    ASSERT_TRUE(loop.runUntil([&] { return server.accepted >= 2; }, 15.0)) << "no new connection after the time-out";
    peer.signal(SIGTERM);
    const auto result = peer.wait();
    // A plain SIGTERM death would give -1 here, so 0 shows that the program handles the signal and
    // ends by itself.
    EXPECT_EQ(result.exitStatus, 0);

    const auto stale = result.out.find("-- 127.0.0.1:" + std::to_string(server.port) + ": stale --\n");
    ASSERT_NE(stale, std::string::npos) << result.out;
    // Everything before the stale heading must be one live heading and one layout, so a second
    // print of the same frame would fail here.
    EXPECT_EQ(result.out.substr(0, stale),
              "-- 127.0.0.1:" + std::to_string(server.port) + ": live --\n" + std::string(exampleText));
    // Skips the stale heading up to its line feed and compares the rest to the end. Device name
    // and channel numbers remain, while levels, peaks and the fader value of input 1 are gone.
    EXPECT_EQ(result.out.substr(stale).substr(result.out.substr(stale).find('\n') + 1),
              "Device: Studio Interface\nInput\n   1  no reading\n   2  no reading\n"
              "Output\n   1  no reading\n   2  no reading\n");
}

}  // namespace
}  // namespace peakwell
