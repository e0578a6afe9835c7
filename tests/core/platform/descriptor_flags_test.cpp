// The flags of new descriptors, in whichever form the build uses (the Linux
// calls, or the portable ones of PEAKWELL_PORTABLE and other systems).
#include "core/platform/posix/descriptor_flags.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace peakwell {
namespace {

bool notInherited(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
bool nonBlocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// A loopback connection: the listening socket, the client and the accepted end.
struct Connection {
    int listening = -1;
    int client = -1;
    int accepted = -1;
    Connection() {
        listening = descriptor_flags::newSocket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listening, 1), 0);
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        client = descriptor_flags::newSocket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
        accepted = descriptor_flags::acceptConnection(listening, nullptr, nullptr);
    }
    ~Connection() {
        for (const int fd : {listening, client, accepted}) {
            if (fd >= 0) ::close(fd);
        }
    }
};

TEST(DescriptorFlags, NewDescriptorsAreNotInheritedAndNonBlockingWhereAskedFor) {
    Connection connection;
    int pipe[2] = {-1, -1};
    ASSERT_TRUE(descriptor_flags::newPipe(pipe));
    struct Case {
        std::string name;
        int fd;
        bool nonBlocking;
    };
    const std::vector<Case> cases{
        {"socket", connection.listening, false},
        {"accepted", connection.accepted, true},
        {"pipe read end", pipe[0], true},
        {"pipe write end", pipe[1], true},
    };
    for (const auto& c : cases) {
        ASSERT_GE(c.fd, 0) << c.name;
        EXPECT_TRUE(notInherited(c.fd)) << c.name;
        EXPECT_EQ(nonBlocking(c.fd), c.nonBlocking) << c.name;
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Sending to a peer that has gone fails with EPIPE; a signal would end the
// test program instead.
TEST(DescriptorFlags, SendingToAGonePeerFailsWithoutASignal) {
    Connection connection;
    ::close(std::exchange(connection.accepted, -1));
    const std::string bytes(65536, 'x');
    long sent = 0;
    for (int attempt = 0; attempt < 64 && sent >= 0; ++attempt) {
        sent = ::send(connection.client, bytes.data(), bytes.size(), descriptor_flags::sendFlags(MSG_DONTWAIT));
    }
    EXPECT_EQ(sent, -1);
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << errno;
}

}  // namespace
}  // namespace peakwell
