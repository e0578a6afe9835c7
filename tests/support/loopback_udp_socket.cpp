/*
 * Gives tests real IPv4 UDP traffic kept on loopback, and ways to look up UDP sockets in their own
 * process. The constructor leaves either a bound socket with its port read back, or fd_ at -1 and
 * an errno value in bindError_; sendTo() and receive() then report failure without touching a
 * socket. freeUdpPort() uses such a socket to have the system propose a port, while
 * udpSocketsBoundTo() filters the process's open descriptors through boundAddress().
 */
#include "support/loopback_udp_socket.hpp"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "support/open_descriptors.hpp"

namespace peakwell::testing {

namespace {

bool isLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

}  // namespace

LoopbackUdpSocket::LoopbackUdpSocket(const std::string& address, std::uint16_t port, bool reuseAddress) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // Checked before a socket exists, so a mistyped address fails the test instead of binding a
    // real network interface.
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 || !isLoopback(local.sin_addr)) {
        ADD_FAILURE() << "test sockets bind loopback addresses only, not " << address;
        bindError_ = EINVAL;
        return;
    }
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd_ < 0) {
        bindError_ = errno;
        return;
    }
    const int on = 1;
    // Has to be set before bind(), which is the call that consults it.
    if (reuseAddress && ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        bindError_ = errno;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Saved before close(), which may overwrite errno.
        bindError_ = errno;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // For port 0 this replaces the 0 in `local` with the port the system chose.
    socklen_t length = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
}

LoopbackUdpSocket::~LoopbackUdpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

bool LoopbackUdpSocket::sendTo(const std::string& address, std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &destination.sin_addr) != 1 || !isLoopback(destination.sin_addr)) {
        ADD_FAILURE() << "test sockets send to loopback only, not " << address;
        return false;
    }
    if (fd_ < 0) return false;
    const auto sent = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
                               sizeof destination);
    return sent == static_cast<ssize_t>(bytes.size());
}

std::optional<LoopbackDatagram> LoopbackUdpSocket::receive(std::chrono::milliseconds timeout) {
    if (fd_ < 0) return std::nullopt;
    pollfd entry{fd_, POLLIN, 0};
    // Zero means the time ran out, a negative result an error; a signal that interrupts poll()
    // therefore also ends the wait early with nothing.
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    // Larger than the biggest IPv4 UDP payload (65507 bytes), so no datagram is cut short.
    std::vector<std::uint8_t> buffer(65'536);
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const auto received =
        ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    // A result of 0 is an empty datagram, not an end of stream, and is returned with no bytes.
    if (received < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(received));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text);
    return LoopbackDatagram{std::move(buffer), text, ntohs(sender.sin_port)};
}

std::optional<std::pair<std::string, std::uint16_t>> boundAddress(int descriptor) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
    // Sockets of other families get this far too, with their address cut to fit `local`; only for
    // AF_INET do the address and port fields mean anything.
    if (local.sin_family != AF_INET) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return std::make_pair(std::string(text), ntohs(local.sin_port));
}

std::vector<int> udpSocketsBoundTo(std::uint16_t port) {
    std::vector<int> found;
    for (const int fd : openDescriptors()) {
        int type = 0;
        socklen_t length = sizeof type;
        // Files and pipes fail the call, and TCP sockets report another type.
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_DGRAM) continue;
        const auto bound = boundAddress(fd);
        if (bound && bound->second == port) found.push_back(fd);
    }
    return found;
}

std::uint16_t freeUdpPort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::uint16_t port = 0;
        {
            // The probe lives in its own block so that it is closed before the wildcard bind
            // below, which would otherwise clash with it on the same port.
            LoopbackUdpSocket probe("127.0.0.1", 0);
            if (!probe.ok()) continue;
            port = probe.port();
        }
        // Also free on all interfaces, where a non-loopback host binds.
        const int wildcard = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool free = wildcard >= 0 && ::bind(wildcard, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
        if (wildcard >= 0) ::close(wildcard);
        if (free) return port;
    }
    ADD_FAILURE() << "no free UDP port found";
    return 0;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // Asks once more after the deadline, so a condition that came true while this thread was
        // held up still counts.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace peakwell::testing
