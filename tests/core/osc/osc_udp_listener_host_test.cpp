// Default host, bind address and request destination of the UDP listener:
// pure decisions, no socket is opened and no packet is sent.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "core/platform/native_socket.hpp"
#include "core/osc/osc_udp_listener.hpp"
#include "support/ipv4_test_address.hpp"

namespace peakwell {
namespace {

std::uint32_t address(const char* text) { return testing::ipv4Address(text); }

// The queue's handlers hold the listener weakly; one that no shared_ptr
// owned would never see a datagram, so only create() makes one.
static_assert(!std::is_constructible_v<OSCUDPListener, std::string, OSCUDPListener::SocketCalls>);

TEST(DefaultHostTest, IsTheConnectionPreferencesDefault) {
    EXPECT_STREQ(OSCUDPListener::defaultHost, "127.0.0.1");
    EXPECT_EQ(OSCUDPListener::Request{}.totalMixHost, ConnectionPreferences{}.totalMixHost);
}

TEST(BindAddressTest, LoopbackHostsBindLoopbackOthersBindAllInterfaces) {
    const struct {
        const char* host;
        const char* bound;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},  {"127.0.0.2", "127.0.0.1"}, {"127.200.1.1", "127.0.0.1"},
        {"192.168.1.20", "0.0.0.0"}, {"10.1.2.3", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OSCUDPListener::bindAddress(address(c.host)), address(c.bound)) << c.host;
    }
}

TEST(RequestDestinationTest, SendsToTheHostUnlessThatIsTheSocketItself) {
    const struct {
        const char* host;
        std::uint16_t boundPort;
        std::uint16_t totalMixPort;
        bool sent;
    } cases[] = {
        // One case per line, each with its reason.
        // clang-format off
        {"127.0.0.1", 9001, 7001, true},
        {"127.0.0.1", 9001, 9001, false},  // a loopback host at the receive port: this socket itself
        {"127.0.0.2", 9001, 9001, false},  // any loopback host counts
        {"192.168.1.20", 9001, 9001, true},
        {"192.168.1.20", 9001, 7001, true},
        {"127.0.0.1", 9001, 0, false},
        {"192.168.1.20", 9001, 0, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " bound " + std::to_string(c.boundPort) + " to " +
                     std::to_string(c.totalMixPort));
        const auto destination = OSCUDPListener::requestDestination(address(c.host), c.boundPort, c.totalMixPort);
        ASSERT_EQ(destination.has_value(), c.sent);
        if (!destination) continue;
        EXPECT_EQ(destination->sin_family, AF_INET);
        EXPECT_EQ(destination->sin_addr.s_addr, address(c.host));
        EXPECT_EQ(ntohs(destination->sin_port), c.totalMixPort);
    }
}

}  // namespace
}  // namespace peakwell
