/*
 * Checks which Host values of a web request count as naming this computer, first with a fixed set
 * of names and addresses, then with those found on the machine running the test.
 */
#include "core/web/web_request_host.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

TEST(LocalRequestHosts, TakesThisComputersNamesAndAddressesOnly) {
    const LocalRequestHosts hosts{{"studio", "studio.local", "studio.example.org"}, {"192.0.2.4", "2001:db8::7"}};
    const struct {
        const char* host;
        bool accepted;
    } cases[] = {
        {"192.0.2.4", true},
        {"192.0.2.4:29300", true},
        {"studio.local:29300", true},
        {"Studio.Local", true},
        {"studio.local.", true},
        {"studio", true},
        {"studio.example.org:80", true},
        {"localhost:29300", true},
        {"127.0.0.1:29300", true},
        {"127.3.0.9", true},
        {"[::1]:29300", true},
        {"[2001:db8::7]:29300", true},
        {"[2001:db8:0::7]", true},
        // A name rebound to this computer's address, and look-alikes.
        {"meters.example.org:29300", false},
        {"studio.local.example.org", false},
        {"studio.example.org.evil", false},
        {"evil-studio.local", false},
        {"localhost.example.org", false},
        {"192.0.2.5", false},
        {"[2001:db8::8]", false},
        {"192.0.2.4.nip.io", false},
        // Malformed.
        {"", false},
        {":29300", false},
        {"192.0.2.4:80:80", false},
        {"[2001:db8::7", false},
        {"[2001:db8::7]x", false},
        {"studio.local:http", false},
    };
    for (const auto& c : cases) EXPECT_EQ(hosts.accepts(c.host), c.accepted) << c.host;
}

TEST(LocalRequestHosts, ThisComputerIsKnownByItsNameItsLocalNameAndItsAddresses) {
    const auto hosts = LocalRequestHosts::ofThisComputer();
    // Stops here on a shorter list, since the next lines read names[1].
    ASSERT_GE(hosts.names.size(), 2U);
    EXPECT_EQ(hosts.names[1], hosts.names[0] + ".local");
    EXPECT_TRUE(hosts.accepts(hosts.names[1] + ":29300"));
    for (const auto& address : hosts.addresses) {
        // An IPv6 address contains colons, so it needs brackets to keep it apart from a port.
        EXPECT_TRUE(hosts.accepts(address.find(':') == std::string::npos ? address : "[" + address + "]")) << address;
    }
}

}  // namespace
}  // namespace peakwell
