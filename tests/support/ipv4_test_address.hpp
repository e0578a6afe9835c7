#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "core/platform/native_socket.hpp"

namespace peakwell::testing {

// A dotted quad as the network-byte-order address the rules take; parsing only.
inline std::uint32_t ipv4Address(const char* text) {
    in_addr parsed{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &parsed), 1) << text;
    return parsed.s_addr;
}

}  // namespace peakwell::testing
