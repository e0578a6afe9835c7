/*
 * Sets the flags within the call that makes each descriptor, so there is no moment in which a
 * child started by another thread could inherit it.
 */
#include "core/platform/posix/descriptor_flags.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace peakwell::descriptor_flags {

int newSocket(int family, int type, int protocol) { return ::socket(family, type | SOCK_CLOEXEC, protocol); }

int acceptConnection(int listening, sockaddr* address, socklen_t* length) {
    return ::accept4(listening, address, length, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

bool newPipe(int (&ends)[2]) { return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0; }

int sendFlags(int flags) { return flags | MSG_NOSIGNAL; }

}  // namespace peakwell::descriptor_flags
