#include "support/open_descriptors.hpp"

#include <winsock2.h>

#include <cstdint>

namespace peakwell::testing {

// Windows keeps no list of a process's descriptors to read, and Wine's count
// of its handles is always 0. The descriptors these tests watch are sockets:
// each is a kernel handle, numbered in steps of four from a small table, and
// asking a handle for its socket type succeeds for sockets alone.
std::size_t openDescriptorCount() {
    constexpr std::uintptr_t lastHandle = 1U << 16;
    std::size_t count = 0;
    for (std::uintptr_t handle = 4; handle < lastHandle; handle += 4) {
        int type = 0;
        int length = sizeof type;
        if (::getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) ==
            0) {
            ++count;
        }
    }
    return count;
}

}  // namespace peakwell::testing
