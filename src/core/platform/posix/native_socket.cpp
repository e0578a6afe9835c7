/*
 * Puts the POSIX socket calls behind one set of functions that report failure by return value and
 * leave the reason in errno, where lastError() finds it. Callers then sort that number with the
 * predicates here instead of comparing errno values themselves. Making and accepting sockets, and
 * the flags for sending, go through descriptor_flags.
 */
#include "core/platform/native_socket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/posix/descriptor_flags.hpp"

namespace peakwell::native_socket {

namespace {

// The system's text for an errno value, from whichever strerror_r the C
// library offers (the GNU one returns the text, the POSIX one fills the buffer).
[[maybe_unused]] std::string errorTextOf(int result, const char* buffer) {
    return result == 0 ? std::string(buffer) : "Unknown error " + std::to_string(result);
}
[[maybe_unused]] std::string errorTextOf(const char* result, const char*) { return std::string(result); }

}  // namespace

int lastError() { return errno; }
void setLastError(int error) { errno = error; }

std::string errorText(int error) {
    char buffer[256] = {};
    // The return type of strerror_r picks the overload. The GNU form may return text that isn't in
    // the buffer at all, so the result has to be used there.
    return errorTextOf(::strerror_r(error, buffer, sizeof buffer), buffer);
}

std::string lookupErrorText(int status) { return ::gai_strerror(status); }

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
bool interrupted(int error) { return error == EINTR; }
bool inProgress(int error) { return error == EINPROGRESS; }
bool addressInUse(int error) { return error == EADDRINUSE; }
bool familyUnsupported(int error) { return error == EAFNOSUPPORT || error == EPROTONOSUPPORT; }

// Linux accept() also passes on network errors of the connection being accepted. These say nothing
// against the listening socket, so accepting can go on; running out of descriptors (EMFILE) is not
// among them.
bool acceptFailureIsTransient(int error) {
    return error == EINTR || error == ECONNABORTED || error == EPROTO || error == ENETDOWN || error == ENOPROTOOPT ||
           error == EHOSTDOWN || error == ENONET || error == EHOSTUNREACH || error == EOPNOTSUPP ||
           error == ENETUNREACH || error == EPERM;
}

void startUp() {}

// Reading SO_ERROR also clears it, so a second call can give 0 after a failed connect. Ask once
// the socket has turned writable: before that, 0 may only mean the attempt is still running.
int connectError(int socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

// The new socket still blocks, unlike one from accept(); setNonBlocking() changes that.
int open(int family, int type, int protocol) { return descriptor_flags::newSocket(family, type, protocol); }

int accept(int listening, sockaddr* address, socklen_t* length) {
    return descriptor_flags::acceptConnection(listening, address, length);
}

// The leading :: is needed: without it the function would call itself.
void close(int socket) { ::close(socket); }

void shutDown(int socket) { ::shutdown(socket, SHUT_RDWR); }

bool setOption(int socket, int level, int name, int value) {
    return ::setsockopt(socket, level, name, &value, sizeof value) == 0;
}

bool setNonBlocking(int socket) {
    // F_SETFL replaces all the status flags, so the present ones are read first and kept.
    const int flags = ::fcntl(socket, F_GETFL);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setNotInherited(int socket) { return ::fcntl(socket, F_SETFD, FD_CLOEXEC) == 0; }

bool claimPortExclusively(int) { return true; }

// Lets a listener bind while old connections on its port linger in TIME_WAIT; it has to be set
// before bind().
bool allowRebindAfterQuit(int socket) {
    const int on = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

// MSG_DONTWAIT keeps this call from waiting even on a blocking socket, as in receive().
// receiveFrom() and sendTo() pass no such flag and follow the socket's own mode.
long send(int socket, const void* bytes, std::size_t size) {
    return ::send(socket, bytes, size, descriptor_flags::sendFlags(MSG_DONTWAIT));
}

long receive(int socket, void* bytes, std::size_t size) { return ::recv(socket, bytes, size, MSG_DONTWAIT); }

long receiveFrom(int socket, void* bytes, std::size_t size, sockaddr* sender, socklen_t* senderLength) {
    return ::recvfrom(socket, bytes, size, 0, sender, senderLength);
}

long sendTo(int socket, const void* bytes, std::size_t size, const sockaddr* destination, socklen_t length) {
    return ::sendto(socket, bytes, size, 0, destination, length);
}

std::vector<int> selectSetMembers(const fd_set& set, int highest) {
    std::vector<int> members;
    // The highest number is included, and FD_ISSET must not look past FD_SETSIZE. With 3 and 5 set
    // and highest 5, the result is 3, 5.
    for (int socket = 0; socket <= highest && socket < FD_SETSIZE; ++socket) {
        if (FD_ISSET(socket, &set)) members.push_back(socket);
    }
    return members;
}

pollfd pollEntry(int socket, short events) { return pollfd{socket, events, 0}; }

int poll(pollfd* set, std::size_t count, int timeoutMilliseconds) {
    return ::poll(set, static_cast<nfds_t>(count), timeoutMilliseconds);
}

}  // namespace peakwell::native_socket
