#include "core/platform/local_socket_server.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/native_socket.hpp"
#include "core/platform/posix/descriptor_flags.hpp"

namespace peakwell {

std::unique_ptr<LocalSocketServer> LocalSocketServer::listen(MainLoop& loop, const std::string& path,
                                                             Responder respond) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return nullptr;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = descriptor_flags::newSocket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return nullptr;
    if (!native_socket::setNonBlocking(fd)) {
        ::close(fd);
        return nullptr;
    }
    ::unlink(path.c_str());
    // The socket lies in the user's own runtime folder, which no one else
    // may enter; the socket itself is opened to its owner alone as well. (The
    // umask is not narrowed around bind(): it is the whole process's, and
    // other threads may be creating files meanwhile.)
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!bound || ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<LocalSocketServer>(new LocalSocketServer(loop, fd, std::move(respond)));
}

LocalSocketServer::LocalSocketServer(MainLoop& loop, int fd, Responder respond)
    : loop_(loop), fd_(fd), respond_(std::move(respond)) {
    acceptWatch_ = loop_.watchReadable(fd_, [this] { accept(); });
}

LocalSocketServer::~LocalSocketServer() {
    acceptWatch_.cancel();
    for (auto& [fd, connection] : connections_) {
        connection.watch.cancel();
        ::close(fd);
    }
    ::close(fd_);
}

void LocalSocketServer::accept() {
    for (;;) {
        const int fd = descriptor_flags::acceptConnection(fd_, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // nothing more waiting (or a connection that went away meanwhile)
        }
        connections_[fd].watch = loop_.watchReadable(fd, [this, fd] { read(fd); });
    }
}

void LocalSocketServer::read(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    std::string& received = found->second.received;
    char chunk[maximumLine + 1];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
        close(fd);
        return;
    }
    received.append(chunk, static_cast<std::size_t>(got));
    const std::size_t end = received.find('\n');
    if (end == std::string::npos || end >= maximumLine) {
        // Anything but one short line is not a request.
        if (end != std::string::npos || received.size() >= maximumLine) close(fd);
        return;
    }
    const std::string answer = respond_(std::string_view(received).substr(0, end + 1));
    // A few bytes into a fresh connection's empty buffer: they go at once.
    for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t put = ::send(fd, answer.data() + sent, answer.size() - sent, descriptor_flags::sendFlags(0));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
    }
    close(fd);
}

void LocalSocketServer::close(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    // Unwatched before the descriptor is closed and its number reused.
    found->second.watch.cancel();
    connections_.erase(found);
    ::close(fd);
}

}  // namespace peakwell
