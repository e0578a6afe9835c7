#pragma once

#include <cstdint>

namespace peakwell::testing {

// A non-blocking TCP socket listening on 127.0.0.1 at a port the system
// chooses, which it stores in `port`. The caller owns the descriptor.
int listeningLoopbackTcpSocket(std::uint16_t& port);

}  // namespace peakwell::testing
