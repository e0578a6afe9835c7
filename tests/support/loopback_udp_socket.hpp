#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace peakwell::testing {

// One received datagram and where it came from.
struct LoopbackDatagram {
    std::vector<std::uint8_t> bytes;
    std::string senderAddress;
    std::uint16_t senderPort = 0;
};

// A blocking UDP socket on a loopback address, for tests that talk to the
// program over real sockets. It only ever sends to 127.0.0.0/8: sendTo()
// refuses any other destination (and reports a test failure).
class LoopbackUdpSocket {
public:
    // Binds to `address` (must lie in 127.0.0.0/8) and `port` (0: any free port),
    // after setting SO_REUSEADDR when `reuseAddress` (as a program that means
    // to share its port does). Check ok() afterwards; bindError() holds errno
    // when binding failed.
    explicit LoopbackUdpSocket(const std::string& address = "127.0.0.1", std::uint16_t port = 0,
                               bool reuseAddress = false);
    ~LoopbackUdpSocket();
    LoopbackUdpSocket(const LoopbackUdpSocket&) = delete;
    LoopbackUdpSocket& operator=(const LoopbackUdpSocket&) = delete;

    bool ok() const { return fd_ >= 0; }
    int bindError() const { return bindError_; }
    int descriptor() const { return fd_; }
    std::uint16_t port() const { return port_; }

    // Sends one datagram to a loopback address; false when refused or failed.
    bool sendTo(const std::string& address, std::uint16_t port, const std::vector<std::uint8_t>& bytes);
    bool sendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) { return sendTo("127.0.0.1", port, bytes); }

    // The next datagram, or nothing after `timeout`.
    std::optional<LoopbackDatagram> receive(std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
    int bindError_ = 0;
    std::uint16_t port_ = 0;
};

// The descriptors of this process's IPv4 UDP sockets bound to `port`.
std::vector<int> udpSocketsBoundTo(std::uint16_t port);

// The local address (dotted text) and port a socket is bound to.
std::optional<std::pair<std::string, std::uint16_t>> boundAddress(int descriptor);

// A UDP port that was free on 127.0.0.1 and 0.0.0.0 a moment ago.
std::uint16_t freeUdpPort();

// Calls `condition` until it answers true or `timeout` passes (sleeping a
// little between calls); returns its last answer.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(20'000));

}  // namespace peakwell::testing
