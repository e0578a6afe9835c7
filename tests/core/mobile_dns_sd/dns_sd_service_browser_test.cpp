/*
 * Follows a search through three chained requests: browsing yields an instance, resolving it
 * yields a host and port, and a query yields the address. Each request is started by the reply to
 * the one before, so the test queues a reply, runs the loop and then picks up the next reference
 * from the fake. The outcome is one Result, holding either a Found or an error text.
 */
#include "core/mobile/dns_sd/dns_sd_service_browser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"
#include "fake_dns_sd.hpp"

namespace peakwell {
namespace {

using Found = ServiceBrowser::Found;
using testing::FakeDnsSd;

class DnsSdServiceBrowserTest : public ::testing::Test {
protected:
    Cancellable find(const std::optional<std::string>& name) {
        return browser.find("_peakwell._tcp", name,
                            [this](const ServiceBrowser::Result& result) { results.push_back(result); });
    }

    // The fake outlives the browser and the loop, since members are destroyed in reverse order and
    // its destructor closes the sockets they use.
    FakeDnsSd fake;
    VirtualMainLoop loop;
    DnsSdServiceBrowser browser{loop, FakeDnsSd::functions()};
    std::vector<ServiceBrowser::Result> results;
};

TEST_F(DnsSdServiceBrowserTest, BrowsesResolvesTheWantedInstanceAndReportsItsIPv4Address) {
    auto token = find("Peakwell");
    ASSERT_EQ(fake.made("browse").size(), 1u);
    auto* browse = fake.made("browse").front();
    EXPECT_EQ(browse->type, "_peakwell._tcp");
    EXPECT_EQ(browse->interfaceIndex, 0u);
    EXPECT_FALSE(browse->domainGiven);

    // The Add flag marks an instance that appeared; without it the same callback reports one that
    // went away. The fake delivers one reply per processing call, so two turns are run to get
    // through both.
    fake.reply(browse, [](auto* r) { testing::replyBrowsed(r, kDNSServiceFlagsAdd, 2, 0, "Other"); });
    fake.reply(browse, [](auto* r) { testing::replyBrowsed(r, 0, 2, 0, "Peakwell"); });  // a removal
    loop.runDue();
    loop.runDue();
    EXPECT_TRUE(fake.made("resolve").empty()) << "looked up another name, or a removed instance";

    fake.reply(browse, [](auto* r) { testing::replyBrowsed(r, kDNSServiceFlagsAdd, 2, 0, "Peakwell"); });
    loop.runDue();
    ASSERT_EQ(fake.made("resolve").size(), 1u);
    auto* resolve = fake.made("resolve").front();
    EXPECT_EQ(resolve->name, "Peakwell");
    // Type, domain and interface are taken from the browse reply, not from the arguments of
    // find(): the type now ends in a dot and the interface is 2 instead of 0.
    EXPECT_EQ(resolve->type, "_peakwell._tcp.");
    EXPECT_EQ(resolve->domain, "local.");
    EXPECT_EQ(resolve->interfaceIndex, 2u);

    fake.reply(resolve, [](auto* r) { testing::replyResolved(r, 2, "studio.local.", networkOrderPort(50123)); });
    loop.runDue();
    ASSERT_EQ(fake.made("query").size(), 1u);
    auto* query = fake.made("query").front();
    EXPECT_EQ(query->name, "studio.local.");
    EXPECT_EQ(query->recordType, kDNSServiceType_A);
    // The address is asked for on the interface where the instance was found, as a .local name may
    // not be reachable through another one.
    EXPECT_EQ(query->interfaceIndex, 2u);

    fake.reply(query, [](auto* r) { testing::replyAddress(r, {192, 168, 10, 250}); });
    loop.runDue();
    ASSERT_EQ(results.size(), 1u);
    const auto* found = std::get_if<Found>(&results[0]);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "Peakwell");
    EXPECT_EQ(found->address, "192.168.10.250");
    // The port travelled in network byte order through the resolve reply and must be back in host
    // order here.
    EXPECT_EQ(found->port, 50123);
    EXPECT_EQ(found->interfaceIndex, 2);
    // Every request is ended once the result is out.
    for (const auto& ref : fake.refs) EXPECT_EQ(ref->deallocations, 1) << ref->call;
}

TEST_F(DnsSdServiceBrowserTest, FailuresAreReportedOnceWithTheirReason) {
    struct Case {
        const char* how;
        const char* error;
    };
    const Case cases[] = {
        {"call", "cannot reach the DNS-SD service to look for hosts (unknown error)"},
        {"reply", "looking for hosts failed (refused)"},
        {"connection", "lost the DNS-SD service while looking for hosts (the DNS-SD service is not running)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        FakeDnsSd service;
        DnsSdServiceBrowser browser{loop, FakeDnsSd::functions()};
        std::vector<ServiceBrowser::Result> seen;
        // The error is consumed by the browse call inside find(), yet it must still be reported
        // from the loop and not from within the call.
        if (std::string(c.how) == "call") service.callErrors.push_back(kDNSServiceErr_Unknown);
        auto token = browser.find("_peakwell._tcp", std::nullopt,
                                  [&seen](const ServiceBrowser::Result& result) { seen.push_back(result); });
        auto* ref = service.made("browse").front();
        if (std::string(c.how) == "reply") {
            // The name is null in an error reply, so the browser has to check the error before it
            // reads the name.
            service.reply(ref, [](auto* r) { testing::replyBrowsed(r, 0, 0, kDNSServiceErr_Refused, nullptr); });
            // A second refusal is queued to show that the first one ends the search: seen must
            // still hold one entry after two turns.
            service.reply(ref, [](auto* r) { testing::replyBrowsed(r, 0, 0, kDNSServiceErr_Refused, nullptr); });
        } else if (std::string(c.how) == "connection") {
            // Processing the reference fails without any browse callback, which gives this case
            // its own error text.
            service.breakConnection(ref, -65563);
        }
        EXPECT_TRUE(seen.empty()) << "reported from inside the call";
        loop.runDue();
        loop.runDue();
        ASSERT_EQ(seen.size(), 1u);
        // The variant must hold the text; get_if gives null for a Found, and the assertion then
        // stops the test before the dereference.
        const auto* error = std::get_if<std::string>(&seen[0]);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(*error, c.error);
        // Only an accepted reference is released: 0 deallocations for the failed call, 1 for the
        // refusal and for the lost connection.
        EXPECT_EQ(ref->deallocations, ref->accepted ? 1 : 0);
    }
}

}  // namespace
}  // namespace peakwell
