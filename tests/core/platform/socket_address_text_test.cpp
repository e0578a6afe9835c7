/*
 * Checks the text of a socket address: IPv4 as address:port, IPv6 in brackets before its port, an
 * IPv4-mapped IPv6 address as plain IPv4, and "unknown" for a family that is neither.
 */
#include "core/platform/socket_address_text.hpp"

#include <gtest/gtest.h>

#include "core/platform/native_socket.hpp"

namespace peakwell {
namespace {

// Fills zeroed storage, so fields not set here, such as the IPv6 scope, stay 0. A family other
// than AF_INET is treated as IPv6.
sockaddr_storage address(int family, const char* text, std::uint16_t port) {
    sockaddr_storage storage{};
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        ::inet_pton(AF_INET, text, &v4.sin_addr);
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        ::inet_pton(AF_INET6, text, &v6.sin6_addr);
    }
    return storage;
}

TEST(SocketAddressTextTest, ShowsAddressAndPortOfEachFamily) {
    EXPECT_EQ(socketAddressText(address(AF_INET, "127.0.0.1", 9001)), "127.0.0.1:9001");
    EXPECT_EQ(socketAddressText(address(AF_INET6, "::1", 65535)), "[::1]:65535");
    EXPECT_EQ(socketAddressText(address(AF_INET6, "::ffff:127.0.0.2", 80)), "127.0.0.2:80");
    sockaddr_storage local{};
    local.ss_family = AF_UNIX;
    EXPECT_EQ(socketAddressText(local), "unknown");
}

}  // namespace
}  // namespace peakwell
