#include "core/platform/local_socket_server.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"

namespace peakwell {
namespace {

// A client on the real socket, read without waiting: the server runs on the
// same thread, one loop step at a time.
class Client {
public:
    explicit Client(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void shutDownSending() const { ::shutdown(fd_, SHUT_WR); }
    // What the server sent, once it has closed the connection; nothing while it is open.
    std::optional<std::string> answer() {
        for (;;) {
            char chunk[256];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                received_.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0) return received_;
            return std::nullopt;
        }
    }

private:
    int fd_;
    bool connected_ = false;
    std::string received_;
};

class LocalSocketServerTest : public ::testing::Test {
protected:
    LocalSocketServerTest() {
        char folder[] = "/tmp/peakwell-local-socket-XXXXXX";
        folder_ = ::mkdtemp(folder);
        path_ = folder_ + "/peakwell.socket";
    }
    ~LocalSocketServerTest() override { std::filesystem::remove_all(folder_); }

    std::unique_ptr<LocalSocketServer> listen() {
        return LocalSocketServer::listen(loop_, path_, [this](std::string_view line) {
            requests_.emplace_back(line);
            return line == "sharing\n" ? std::string("sharing on\nhttp://studio.local:29300/\n") : std::string();
        });
    }

    // Accepting a connection and reading from it are two rounds of the loop.
    void step() {
        for (int round = 0; round < 3; ++round) loop_.runDue();
    }

    VirtualMainLoop loop_;
    std::string folder_;
    std::string path_;
    std::vector<std::string> requests_;
};

// Each connection is one request: a short line is answered and the
// connection closed; anything else is closed without a word and reaches no
// one.
TEST_F(LocalSocketServerTest, ALineIsAnsweredAndClosedAndAnythingElseOnlyClosed) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // sent one loop step apart
        bool closeSending;
        std::vector<std::string> requests;
        std::string answer;
    };
    // The longest line there may be, its "\n" included.
    const std::string longest = std::string(LocalSocketServer::maximumLine - 1, 'x') + "\n";
    const Case cases[] = {
        {"a request with an answer", {"sharing\n"}, false, {"sharing\n"}, "sharing on\nhttp://studio.local:29300/\n"},
        {"a request answered with nothing", {"reopen\n"}, false, {"reopen\n"}, ""},
        {"a line in pieces", {"sha", "ring\n"}, false, {"sharing\n"}, "sharing on\nhttp://studio.local:29300/\n"},
        {"the longest line", {longest}, false, {longest}, ""},
        {"a line one byte longer", {"x" + longest}, false, {}, ""},
        {"as many bytes without the line's end", {"x" + longest.substr(0, longest.size() - 1)}, false, {}, ""},
        {"a connection that ends before its line does", {"shar"}, true, {}, ""},
    };
    const auto server = listen();
    ASSERT_TRUE(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests_.clear();
        Client client(path_);
        ASSERT_TRUE(client.connected());
        for (const std::string& piece : c.pieces) {
            client.send(piece);
            step();
        }
        if (c.closeSending) client.shutDownSending();
        step();
        EXPECT_EQ(client.answer(), std::optional<std::string>(c.answer));
        EXPECT_EQ(requests_, c.requests);
        EXPECT_EQ(server->openConnections(), 0u);
    }
}

// A line not yet ended keeps its connection open, beside others that come
// and go; the socket file replaces one left behind and is its owner's alone.
TEST_F(LocalSocketServerTest, WaitsForAnUnfinishedLineReplacesALeftFileAndAdmitsOnlyItsOwner) {
    std::ofstream(path_) << "left behind";
    const auto server = listen();
    ASSERT_TRUE(server);
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    Client waiting(path_);
    waiting.send("shar");
    step();
    {
        Client other(path_);
        other.send("reopen\n");
        step();
        EXPECT_EQ(other.answer(), std::optional<std::string>(""));
    }
    EXPECT_EQ(waiting.answer(), std::nullopt);
    EXPECT_EQ(server->openConnections(), 1u);
    waiting.send("ing\n");
    step();
    EXPECT_EQ(waiting.answer(), std::optional<std::string>("sharing on\nhttp://studio.local:29300/\n"));
    EXPECT_EQ(requests_, (std::vector<std::string>{"reopen\n", "sharing\n"}));
}

}  // namespace
}  // namespace peakwell
