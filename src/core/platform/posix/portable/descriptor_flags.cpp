#include "core/platform/posix/descriptor_flags.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace peakwell::descriptor_flags {
namespace {

// Sets the flags a new descriptor needs. Between the call that made it and
// this, a child started by another thread could inherit it: the program
// starts no children while it runs sockets.
bool setFlags(int fd, bool nonBlocking, bool socket) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return false;
    if (nonBlocking) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0) return false;
    }
#ifdef SO_NOSIGPIPE
    // Systems without MSG_NOSIGNAL (macOS) are told once per socket.
    const int on = 1;
    if (socket && ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) return false;
#else
    (void)socket;
#endif
    return true;
}

// Closes what was made when its flags could not be set, keeping the errno
// of the failure.
void closeKeepingError(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

int withSocketFlags(int fd, bool nonBlocking) {
    if (fd < 0 || setFlags(fd, nonBlocking, true)) return fd;
    closeKeepingError(fd);
    return -1;
}

}  // namespace

int newSocket(int family, int type, int protocol) { return withSocketFlags(::socket(family, type, protocol), false); }

int acceptConnection(int listening, sockaddr* address, socklen_t* length) {
    return withSocketFlags(::accept(listening, address, length), true);
}

bool newPipe(int (&ends)[2]) {
    if (::pipe(ends) != 0) return false;
    if (setFlags(ends[0], true, false) && setFlags(ends[1], true, false)) return true;
    for (int& end : ends) {
        closeKeepingError(end);
        end = -1;
    }
    return false;
}

int sendFlags(int flags) {
#ifdef SO_NOSIGPIPE
    return flags;  // each socket was told at its making
#else
    return flags | MSG_NOSIGNAL;
#endif
}

}  // namespace peakwell::descriptor_flags
