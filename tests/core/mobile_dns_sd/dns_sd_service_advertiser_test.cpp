/*
 * Drives the advertiser against a fake DNS-SD service, from the register call to the reported
 * event. A reply queued on a fake reference makes its socket readable, and loop.runDue() then lets
 * the advertiser process it and call back. The tests also count deallocations, because a reference
 * must be given back exactly once, and only if the service handed it out.
 */
#include "core/mobile/dns_sd/dns_sd_service_advertiser.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"
#include "fake_dns_sd.hpp"

namespace peakwell {
namespace {

using Event = ServiceAdvertiser::Event;
using testing::FakeDnsSd;

class DnsSdServiceAdvertiserTest : public ::testing::Test {
protected:
    Cancellable advertise() {
        return advertiser.advertise({"Peakwell", "_peakwell._tcp", 50123},
                                    [this](const Event& event) { events.push_back(event); });
    }

    // Lists the names in the order they were tried, refused ones included, since the fake records
    // a reference even when the call returns an error.
    std::vector<std::string> registeredNames() const {
        std::vector<std::string> names;
        for (auto* ref : fake.made("register")) names.push_back(ref->name);
        return names;
    }

    // Declared first so that it is destroyed last: the advertiser and the loop go away before the
    // sockets they watch are closed.
    FakeDnsSd fake;
    VirtualMainLoop loop;
    DnsSdServiceAdvertiser advertiser{loop, FakeDnsSd::functions()};
    std::vector<Event> events;
};

TEST_F(DnsSdServiceAdvertiserTest, RegistersEverywhereAndReportsTheNameTheServiceChoseOnALaterTurn) {
    auto token = advertise();
    ASSERT_EQ(fake.made("register").size(), 1u);
    auto* ref = fake.made("register").front();
    EXPECT_EQ(ref->name, "Peakwell");
    EXPECT_EQ(ref->type, "_peakwell._tcp");
    // Interface 0 means all interfaces, and a null domain leaves the choice of domain to the
    // service.
    EXPECT_EQ(ref->interfaceIndex, 0u);
    EXPECT_FALSE(ref->domainGiven);
    // Copying the bytes out checks their order in memory whatever the host's own byte order: 50123
    // is 0xC3CB, so 0xC3 must come first.
    unsigned char port[2] = {};
    std::memcpy(port, &ref->networkPort, 2);
    EXPECT_EQ(port[0], 50123 >> 8);  // network byte order
    EXPECT_EQ(port[1], 50123 & 0xff);

    // A rename by the service itself (Bonjour's form) is reported as registered.
    fake.reply(ref, [](auto* r) { testing::replyRegistered(r, kDNSServiceErr_NoError, "Peakwell (2)"); });
    loop.runDue();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::registered);
    EXPECT_EQ(events[0].name, "Peakwell (2)");
    // The reference has to stay alive after success, because deallocating it would end the
    // registration.
    EXPECT_EQ(ref->deallocations, 0);
}

// How registering fails: the call itself, the service's reply, or the
// connection to the service.
TEST_F(DnsSdServiceAdvertiserTest, FailuresAreReportedOnceWithTheirReasonAndEndTheRegistration) {
    struct Case {
        const char* how;
        const char* error;
    };
    const Case cases[] = {
        {"call", "DNS-SD registration failed (unknown error)"},
        {"reply", "DNS-SD registration failed (refused)"},
        {"connection", "DNS-SD registration failed (the DNS-SD service is not running)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case makes its own fake, which takes over from the fixture's as the current one.
        // The advertiser made next therefore registers with this fake.
        FakeDnsSd service;
        DnsSdServiceAdvertiser advertiser{loop, FakeDnsSd::functions()};
        std::vector<Event> seen;
        if (std::string(c.how) == "call") service.callErrors.push_back(kDNSServiceErr_Unknown);
        auto token = advertiser.advertise({"Peakwell", "_peakwell._tcp", 50123},
                                          [&seen](const Event& event) { seen.push_back(event); });
        auto* ref = service.made("register").front();
        if (std::string(c.how) == "reply") {
            service.reply(ref, [](auto* r) { testing::replyRegistered(r, kDNSServiceErr_Refused, "Peakwell"); });
            // This success is queued behind the refusal and must go unheard, as the refusal has
            // already ended the registration.
            service.reply(ref, [](auto* r) { testing::replyRegistered(r, kDNSServiceErr_NoError, "Peakwell"); });
        } else if (std::string(c.how) == "connection") {
            // Here no register callback runs at all: the error comes back from processing the
            // reference.
            service.breakConnection(ref, -65563);
        }
        EXPECT_TRUE(seen.empty()) << "reported from inside the call";
        // The second turn would bring out a repeated report or a reply processed after the
        // failure.
        loop.runDue();
        loop.runDue();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, Event::Kind::failed);
        EXPECT_EQ(seen[0].error, c.error);
        // A call that failed handed out no reference, so there is nothing to deallocate. In the
        // other two cases the failure itself releases it.
        EXPECT_EQ(ref->deallocations, ref->accepted ? 1 : 0);
        // Cancelling after the failure must not deallocate the reference a second time.
        token.cancel();
        EXPECT_EQ(ref->deallocations, ref->accepted ? 1 : 0);
    }
}

TEST_F(DnsSdServiceAdvertiserTest, ANameConflictTheServiceReportsIsRegisteredAgainUnderTheNextName) {
    // At once, from the call (Avahi's compatibility library for a name taken on this computer) ...
    fake.callErrors = {kDNSServiceErr_NameConflict, kDNSServiceErr_NameConflict};
    // The two queued errors use up the first two attempts and the third is accepted, so all three
    // names are tried before the loop has run.
    auto token = advertise();
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"Peakwell", "Peakwell #2", "Peakwell #3"}));

    // ... and later, in a reply.
    auto* third = fake.made("register").back();
    fake.reply(third, [](auto* r) { testing::replyRegistered(r, kDNSServiceErr_NameConflict, "Peakwell #3"); });
    loop.runDue();
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"Peakwell", "Peakwell #2", "Peakwell #3", "Peakwell #4"}));
    // The conflicting reference is given up when the next name is registered, or it would be
    // leaked.
    EXPECT_EQ(third->deallocations, 1);
    auto* fourth = fake.made("register").back();
    fake.reply(fourth, [](auto* r) { testing::replyRegistered(r, kDNSServiceErr_NoError, "Peakwell #4"); });
    loop.runDue();
    // The conflicts stay internal: the caller hears only of the name that was finally registered.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::registered);
    EXPECT_EQ(events[0].name, "Peakwell #4");
}

TEST_F(DnsSdServiceAdvertiserTest, WithdrawingEndsTheRegistrationAndNothingIsReportedAfterwards) {
    auto token = advertise();
    auto* ref = fake.made("register").front();
    // The reply is already waiting and the socket readable when the token is cancelled, which is
    // the case where a late event could slip through.
    fake.reply(ref, [](auto* r) { testing::replyRegistered(r, kDNSServiceErr_NoError, "Peakwell"); });
    token.cancel();
    EXPECT_EQ(ref->deallocations, 1);
    loop.runDue();
    EXPECT_TRUE(events.empty());
    // Processing takes a reply off the queue, so one still being there shows that the deallocated
    // reference was left alone.
    EXPECT_EQ(ref->replies.size(), 1u) << "the reference was processed after it was withdrawn";
}

}  // namespace
}  // namespace peakwell
