#pragma once

// A TCP client of a server on loopback, on a test's own loop: it connects at
// once, writes what the test says, and collects whatever comes back while it
// reads. A test that wants the bytes as they arrive (to time lines, say)
// derives from it.

#include "core/platform/native_socket.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/poll_main_loop.hpp"

namespace peakwell::testing {

class LoopbackTcpClient {
public:
    // Connects to 127.0.0.1:`port`, with a receive buffer of
    // `receiveBufferBytes` (0: the system's choice) set before connecting so
    // that a client that stops reading stalls its server soon. From
    // `sourceAddress` when one is given: another loopback address such as
    // 127.0.0.2 stands for another computer on the network.
    LoopbackTcpClient(PollMainLoop& loop, std::uint16_t port, int receiveBufferBytes = 0,
                      const char* sourceAddress = nullptr)
        : loop_(loop) {
        fd_ = native_socket::open(AF_INET, SOCK_STREAM, 0);
        EXPECT_GE(fd_, 0);
        if (receiveBufferBytes > 0) native_socket::setOption(fd_, SOL_SOCKET, SO_RCVBUF, receiveBufferBytes);
        if (sourceAddress) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            EXPECT_EQ(::inet_pton(AF_INET, sourceAddress, &source.sin_addr), 1) << sourceAddress;
            EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source), 0) << lastErrorText();
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connectedAt = loop.now();
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << lastErrorText();
        native_socket::setNonBlocking(fd_);
    }
    virtual ~LoopbackTcpClient() { close(); }
    LoopbackTcpClient(const LoopbackTcpClient&) = delete;
    LoopbackTcpClient& operator=(const LoopbackTcpClient&) = delete;

    void startReading() {
        watch_ = loop_.watchReadable(fd_, [this] { readAvailable(); });
    }
    void close() {
        watch_.cancel();
        if (fd_ >= 0) native_socket::close(fd_);
        fd_ = -1;
    }

    // Writes all of `text` at once (it must fit the socket's buffer).
    void write(const std::string& text) {
        EXPECT_EQ(native_socket::send(fd_, text.data(), text.size()), static_cast<long>(text.size()));
    }
    // Writes as much of `text` as the server takes, running the loop while
    // the socket is full, until all is written or the server closes.
    void writeWhileOpen(const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            const long put = native_socket::send(fd_, text.data() + at, text.size() - at);
            if (put > 0) {
                at += static_cast<std::size_t>(put);
            } else if (put < 0 && native_socket::wouldBlock(native_socket::lastError())) {
                loop_.runFor(0.01);
            } else {
                return;
            }
        }
    }

    std::uint16_t localPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // How the server names this client ("127.0.0.1:50123").
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(localPort()); }

    // Every byte received so far.
    std::string received;
    // The server closed or reset the connection.
    bool ended = false;
    // The loop's time when the connection was made.
    double connectedAt = 0;

protected:
    // Each piece as it arrives, after it has been added to `received`.
    virtual void didReceive(std::string_view /*piece*/) {}

    PollMainLoop& loop() const { return loop_; }

private:
    static std::string lastErrorText() { return native_socket::errorText(native_socket::lastError()); }

    void readAvailable() {
        char chunk[65536];
        for (;;) {
            const long got = native_socket::receive(fd_, chunk, sizeof chunk);
            if (got > 0) {
                received.append(chunk, static_cast<std::size_t>(got));
                didReceive(std::string_view(chunk, static_cast<std::size_t>(got)));
                continue;
            }
            if (got < 0 && native_socket::wouldBlock(native_socket::lastError())) return;
            if (got < 0 && native_socket::interrupted(native_socket::lastError())) continue;
            ended = true;  // end of stream or reset
            watch_.cancel();
            return;
        }
    }

    PollMainLoop& loop_;
    int fd_ = -1;
    Cancellable watch_;
};

}  // namespace peakwell::testing
