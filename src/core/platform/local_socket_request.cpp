/*
 * Makes one blocking exchange: connect, send the whole request, then gather bytes until the peer
 * closes. The closing is what marks the answer as complete, so an answer cut off by the deadline
 * or an error is dropped.
 */
#include "core/platform/local_socket_request.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/platform/posix/descriptor_flags.hpp"

namespace peakwell {

std::optional<std::string> requestOverLocalSocket(const std::string& path, std::string_view request, double seconds) {
    sockaddr_un address{};
    // The terminating NUL must fit too: with a 108-byte sun_path the longest path taken has 107
    // characters.
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = descriptor_flags::newSocket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    // send() may take only part of the request, so the rest is offered again from `sent`.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t put = ::send(fd, request.data() + sent, request.size() - sent, descriptor_flags::sendFlags(0));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return std::nullopt;
        sent += static_cast<std::size_t>(put);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string answer;
    for (;;) {
        // Worked out afresh each round, so an answer that trickles in cannot stretch the deadline.
        // The cast drops fractions: 0.9 ms left counts as 0 and ends the wait, and poll() never
        // gets a negative timeout, which would mean waiting forever.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // A peer that closes without sending gives an empty string, which is distinct from
        // nothing.
        if (got == 0) return answer;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace peakwell
