#include <sys/socket.h>

#include <algorithm>
#include <array>

#include "core/platform/native_socket.hpp"

namespace peakwell::native_socket {

namespace {

// recvmmsg takes every queued datagram in one system call where recvfrom
// would take one each, plus one more call to find the queue empty.
long readDatagrams(int socket, std::span<DatagramSlot> slots) {
    constexpr std::size_t most = 16;
    const std::size_t count = std::min(slots.size(), most);
    std::array<iovec, most> vectors{};
    std::array<mmsghdr, most> headers{};
    for (std::size_t i = 0; i < count; ++i) {
        vectors[i] = iovec{slots[i].bytes, slots[i].capacity};
        msghdr& header = headers[i].msg_hdr;
        header.msg_name = &slots[i].sender;
        header.msg_namelen = sizeof slots[i].sender;
        header.msg_iov = &vectors[i];
        header.msg_iovlen = 1;
    }
    const int received = ::recvmmsg(socket, headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    if (received < 0) return -1;
    for (int i = 0; i < received; ++i) {
        slots[i].size = headers[i].msg_len;
        slots[i].senderLength = headers[i].msg_hdr.msg_namelen;
    }
    return received;
}

}  // namespace

DatagramsRead multipleDatagramRead() { return readDatagrams; }

}  // namespace peakwell::native_socket
