#pragma once

#include "core/platform/native_socket.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace peakwell::testing {

// A non-blocking TCP socket listening on 127.0.0.1 at a port the system
// chooses, which it stores in `port`. The caller owns the descriptor. (Header
// only: it uses the platform subsystem of the test program that includes it.)
inline int listeningLoopbackTcpSocket(std::uint16_t& port) {
    const int fd = native_socket::open(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(native_socket::setNonBlocking(fd));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace peakwell::testing
