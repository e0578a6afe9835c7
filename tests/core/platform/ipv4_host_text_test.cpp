// The IPv4 host text rules: which texts name a usable mixer address and
// which of those are loopback. Pure decisions; nothing is sent.
#include "core/platform/ipv4_host_text.hpp"
#include "support/ipv4_test_address.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace peakwell {
namespace {

std::uint32_t address(const char* text) { return testing::ipv4Address(text); }

// One text with the expected answers. A refused text is never expected to be loopback, even if it
// looks like one, such as "127.1".
struct HostCase {
    std::string text;
    bool valid;
    bool loopback;
};

class HostTextTest : public ::testing::TestWithParam<HostCase> {};

// Asks all three functions about the same text, so validity and the presence of an address cannot
// drift apart.
TEST_P(HostTextTest, ValidityAndLoopback) {
    const HostCase& host = GetParam();
    EXPECT_EQ(ipv4_host_text::isValid(host.text), host.valid);
    EXPECT_EQ(ipv4_host_text::isLoopback(host.text), host.loopback);
    EXPECT_EQ(ipv4_host_text::address(host.text).has_value(), host.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostTextTest,
    ::testing::Values(
        HostCase{"127.0.0.1", true, true},              // the default host
        HostCase{" 127.0.0.1 ", true, true},            // surrounding spaces are ignored
        HostCase{"\t127.0.0.1\r\n", true, true},        // so are tabs and line breaks
        HostCase{"\u00A0127.0.0.2\u2028", true, true},  // and Unicode spaces and line separators
        HostCase{"127.0.0.2", true, true}, HostCase{"127.255.255.254", true, true},
        HostCase{"192.168.1.20", true, false}, HostCase{"10.0.0.1", true, false}, HostCase{"1.0.0.0", true, false},
        HostCase{"223.255.255.254", true, false},  // last address below multicast
        HostCase{"localhost", false, false},       // host names are not looked up
        HostCase{"::1", false, false},             // IPv6 is refused
        HostCase{"fe80::1", false, false}, HostCase{"::ffff:127.0.0.1", false, false},
        HostCase{"0.0.0.0", false, false},                                               // first octet 0
        HostCase{"0.1.2.3", false, false}, HostCase{"224.0.0.1", false, false},          // multicast
        HostCase{"239.255.255.250", false, false}, HostCase{"240.0.0.1", false, false},  // reserved
        HostCase{"255.255.255.255", false, false},                                       // limited broadcast
        HostCase{"", false, false}, HostCase{"   ", false, false}, HostCase{"127.1", false, false},  // partial forms
        HostCase{"127.0.1", false, false}, HostCase{"256.1.1.1", false, false}, HostCase{"127.0.0.1.", false, false},
        HostCase{"127.0.0.1 x", false, false}, HostCase{"127. 0.0.1", false, false},
        HostCase{std::string("127.0.0.1\0", 10), false, false},  // a NUL character
        HostCase{std::string("127.0.0.1\0 ", 11), false, false}));

// The second text shows that the ignored white space does not change the resulting number.
TEST(HostAddressTest, IsTheAddressInNetworkByteOrder) {
    EXPECT_EQ(ipv4_host_text::address("192.168.1.20"), std::optional<std::uint32_t>(address("192.168.1.20")));
    EXPECT_EQ(ipv4_host_text::address(" 127.0.0.2\n"), std::optional<std::uint32_t>(address("127.0.0.2")));
}

// A broadcast address such as that of a home network looks like any other host, so the text alone
// cannot tell. The test therefore takes a real one from this machine and expects it to be refused.
TEST(HostAddressTest, RefusesTheBroadcastAddressOfAnActiveInterface) {
    ifaddrs* interfaces = nullptr;
    ASSERT_EQ(::getifaddrs(&interfaces), 0);
    std::optional<std::string> broadcast;
    std::string interfaceName;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        // The flag is checked first because on Linux the broadcast field shares its storage with
        // the peer address of point-to-point interfaces.
        if ((entry->ifa_flags & IFF_BROADCAST) == 0 || entry->ifa_broadaddr == nullptr) continue;
        // The list also holds entries of other address families, whose addresses must not be read
        // as a sockaddr_in.
        if (entry->ifa_broadaddr->sa_family != AF_INET) continue;
        sockaddr_in ipv4;
        std::memcpy(&ipv4, entry->ifa_broadaddr, sizeof ipv4);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text);
        // Address and name are copied into strings, since the buffer ends with this pass of the
        // loop and the name is released with the list.
        broadcast = text;
        interfaceName = entry->ifa_name;
        break;
    }
    ::freeifaddrs(interfaces);
    // The skip comes after the list is released, so it leaks nothing on machines without such an
    // interface.
    if (!broadcast) GTEST_SKIP() << "no network interface of this machine has an IPv4 broadcast address";

    SCOPED_TRACE("broadcast address " + *broadcast + " of " + interfaceName);
    EXPECT_FALSE(ipv4_host_text::isValid(*broadcast));
    // Surrounding spaces must not get the address past the broadcast check.
    EXPECT_FALSE(ipv4_host_text::isValid(" " + *broadcast + " "));
    EXPECT_FALSE(ipv4_host_text::isLoopback(*broadcast));
    EXPECT_FALSE(ipv4_host_text::address(*broadcast).has_value());
}

TEST(LoopbackAddressTest, IsTheWhole127Block) {
    EXPECT_TRUE(ipv4_host_text::isLoopbackAddress(address("127.0.0.1")));
    EXPECT_TRUE(ipv4_host_text::isLoopbackAddress(address("127.255.255.254")));
    EXPECT_FALSE(ipv4_host_text::isLoopbackAddress(address("126.255.255.255")));
    EXPECT_FALSE(ipv4_host_text::isLoopbackAddress(address("128.0.0.1")));
}

}  // namespace
}  // namespace peakwell
