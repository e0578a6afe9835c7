#include "core/platform/native_socket.hpp"

namespace peakwell::native_socket {

// No call of the portable set reads more than one datagram.
DatagramsRead multipleDatagramRead() { return nullptr; }

}  // namespace peakwell::native_socket
