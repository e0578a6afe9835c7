#include "core/platform/wake_pipe.hpp"

#include "core/platform/native_socket.hpp"

namespace peakwell {

WakePipe::WakePipe() {
    const int socket = native_socket::open(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound to a port of the system's choosing on loopback, then connected to
    // itself: what it sends arrives at itself, and nothing from elsewhere does.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !native_socket::setNonBlocking(socket)) {
        native_socket::close(socket);
        return;
    }
    descriptors_[0] = descriptors_[1] = socket;
}

WakePipe::~WakePipe() {
    if (descriptors_[0] >= 0) native_socket::close(descriptors_[0]);
}

void WakePipe::wakeUp() const {
    const char byte = 1;
    native_socket::send(descriptors_[1], &byte, 1);
}

void WakePipe::drain() const {
    char bytes[64];
    while (native_socket::receive(descriptors_[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace peakwell
