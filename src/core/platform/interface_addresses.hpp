#pragma once

#include <cstdint>

namespace peakwell::interface_addresses {

// Whether some local interface broadcasts to `address` (IPv4, network byte
// order). When the interfaces cannot be listed, nothing counts as one.
bool isBroadcastAddress(std::uint32_t address);

}  // namespace peakwell::interface_addresses
