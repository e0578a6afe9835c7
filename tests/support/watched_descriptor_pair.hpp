/*
 * The constructor sets up both ends and sets ready_ as its last step, so an early return leaves
 * ready() false and callers check it before using the descriptors. read() and write() pass the
 * platform call's result on unchanged. The object owns both descriptors and closes them when it
 * goes, so it has to outlive the watches a loop holds on them.
 */
#pragma once

// Two connected descriptors a main loop can watch: what is written to one
// becomes readable on the other. A non-blocking pipe where the system has
// them; on Windows, whose loops watch sockets only, two loopback UDP
// sockets connected to each other.

#include <cstddef>

#ifdef _WIN32
#include "core/platform/native_socket.hpp"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace peakwell::testing {

class WatchedDescriptorPair {
public:
    WatchedDescriptorPair() {
#ifdef _WIN32
        readEnd_ = native_socket::open(AF_INET, SOCK_DGRAM, 0);
        writeEnd_ = native_socket::open(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Each socket binds to port 0 and gets a port of its own, noted here for the other end to
        // connect to.
        sockaddr_in bound[2]{};
        const int ends[2] = {readEnd_, writeEnd_};
        for (int i = 0; i < 2; ++i) {
            socklen_t length = sizeof bound[i];
            if (::bind(static_cast<SOCKET>(ends[i]), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                    0 ||
                ::getsockname(static_cast<SOCKET>(ends[i]), reinterpret_cast<sockaddr*>(&bound[i]), &length) != 0) {
                return;
            }
        }
        // A second pass, because connecting needs the other end's port: bound[1 - i] is bound[1]
        // for the read end and bound[0] for the write end.
        for (int i = 0; i < 2; ++i) {
            if (::connect(static_cast<SOCKET>(ends[i]), reinterpret_cast<const sockaddr*>(&bound[1 - i]),
                          sizeof bound[1 - i]) != 0) {
                return;
            }
            native_socket::setNonBlocking(ends[i]);
        }
        ready_ = true;
#else
        int fds[2];
        // With O_NONBLOCK, reading an empty pipe returns -1 at once instead of stalling the loop
        // under test.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
        readEnd_ = fds[0];
        writeEnd_ = fds[1];
        ready_ = true;
#endif
    }
    ~WatchedDescriptorPair() {
#ifdef _WIN32
        native_socket::close(readEnd_);
        native_socket::close(writeEnd_);
#else
        ::close(readEnd_);
        ::close(writeEnd_);
#endif
    }
    // A copy would close the same two descriptors a second time.
    WatchedDescriptorPair(const WatchedDescriptorPair&) = delete;
    WatchedDescriptorPair& operator=(const WatchedDescriptorPair&) = delete;

    bool ready() const { return ready_; }
    int readEnd() const { return readEnd_; }
    int writeEnd() const { return writeEnd_; }

    long write(const char* bytes, std::size_t size) const {
#ifdef _WIN32
        return native_socket::send(writeEnd_, bytes, size);
#else
        return static_cast<long>(::write(writeEnd_, bytes, size));
#endif
    }
    long read(char* bytes, std::size_t size) const {
#ifdef _WIN32
        return native_socket::receive(readEnd_, bytes, size);
#else
        return static_cast<long>(::read(readEnd_, bytes, size));
#endif
    }

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
    bool ready_ = false;
};

}  // namespace peakwell::testing
