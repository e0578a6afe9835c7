/*
 * Tests how GlobalOSCMeters decides which fader values to ask a mixer for, and the OSCFaderRequest
 * that carries such a decision. The decision tests feed encoded messages through receive() and
 * call faderRequest() with hand-picked times, so the schedule runs without a real clock or socket.
 * The meters keep state between calls: the first decision is a full sweep, later ones ask for what
 * is missing or probe after a silence, so the order and times of the calls matter. The later tests
 * look mainly at the request itself: its validity, its addresses and the guard against sending to
 * the program's own socket.
 */
#include "core/osc/osc_fader_request.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/platform/native_socket.hpp"
#include "core/osc/global_osc_meters.hpp"
#include "core/osc/osc_packet.hpp"
#include "intake_test_datagrams.hpp"

namespace peakwell {
namespace {

using intake_test::level;
using intake_test::receive;

// Well above zero, so a due time counted from here can't be confused with the 0.0 that the
// schedule holds before its first sweep.
constexpr double t0 = 100.0;
const ChannelGroup in = ChannelGroup::input;
const ChannelGroup pb = ChannelGroup::playback;
const ChannelGroup out = ChannelGroup::output;

// The result is in network byte order, as inet_pton writes it. Its return value is not checked, so
// the text must be a valid dotted IPv4 address.
std::uint32_t address(const char* text) {
    std::uint32_t value = 0;
    inet_pton(AF_INET, text, &value);
    return value;
}

// The playback count of 0 yields no address, and the submix number comes from the constructor
// argument, 3.
TEST(OSCFaderRequestDecisionTest, FirstDecisionAsksForEveryShownChannelAndTheSubmix) {
    GlobalOSCMeters meters(3);
    const auto request = meters.faderRequest({{in, 2}, {pb, 0}, {out, 1}}, t0);
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, OSCFaderRequest({{in, {0, 1}}, {out, {0}}}, 3));
    EXPECT_EQ(request->addresses(), (std::vector<std::string>{"/sendchan/input/0", "/sendchan/input/1",
                                                              "/sendchan/output/0", "/sendsubmix/3"}));
    // The first wait is 4 s, while the stored interval is already doubled to 8 for the wait after
    // that.
    EXPECT_EQ(meters.nextMissingQuery(), t0 + 4);
    EXPECT_EQ(meters.retryInterval(), 8.0);
    EXPECT_EQ(meters.requestedCounts(), (ChannelCounts{{in, 2}, {pb, 0}, {out, 1}}));
    EXPECT_FALSE(meters.faderRequest({{in, 2}, {pb, 0}, {out, 1}}, t0 + 3.9));
}

// No reply ever arrives, so the wait doubles after each sweep until it is capped: gaps of 4, 8, 16
// and 32 s, then 60 instead of 64, give sends at 0, 4, 12, 28, 60, 120 and 180.
TEST(OSCFaderRequestDecisionTest, SweepsBackOffFrom4To60SecondsWhileSomethingIsMissing) {
    GlobalOSCMeters meters(0);
    const ChannelCounts counts{{out, 2}};
    std::vector<double> sent;
    // Multiplying a whole step number avoids the error that repeatedly adding 0.1 would gather.
    // The products are still not exact, hence the tolerance of 1e-6 below.
    for (int step = 0; step <= 200 * 10; ++step) {
        const double now = t0 + step * 0.1;
        if (meters.faderRequest(counts, now)) sent.push_back(now - t0);
    }
    const std::vector<double> expected{0, 4, 12, 28, 60, 120, 180};
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_NEAR(sent[i], expected[i], 1e-6) << i;
    EXPECT_EQ(meters.retryInterval(), 60.0);
}

TEST(OSCFaderRequestDecisionTest, NothingMissingKeepsSweepingEvery4SecondsWithoutSending) {
    GlobalOSCMeters meters(0);
    const ChannelCounts counts{{in, 2}, {out, 2}};
    // A status message renews the activity time. Without it the probe sent after 4 s of silence
    // could return a request and hide that the sweep itself found nothing.
    const auto keepAlive = [&](double now) { receive(meters, level("/status/dsp", 0.0f), now); };
    keepAlive(t0);
    ASSERT_TRUE(meters.faderRequest(counts, t0));  // full sweep, next due at t0 + 4, interval then 8

    for (const char* reply : {"/mix/in/0/0/fader", "/mix/in/1/0/fader", "/output/0/volume", "/output/1/volume"}) {
        receive(meters, level(reply, -3.0f), t0 + 1);
    }
    // Channel 1 is the last one shown in both groups, so its unknown link does not count as
    // missing.
    receive(meters, level("/input/0/stereo", 0.0f), t0 + 1);
    receive(meters, level("/output/0/stereo", 0.0f), t0 + 1);

    keepAlive(t0 + 4);
    EXPECT_FALSE(meters.faderRequest(counts, t0 + 4));
    // Finding nothing missing puts the interval back from 8 to 4, so the next sweep is due at t0 +
    // 8 rather than t0 + 12.
    EXPECT_EQ(meters.retryInterval(), 4.0);
    EXPECT_EQ(meters.nextMissingQuery(), t0 + 8);
    keepAlive(t0 + 8);
    EXPECT_FALSE(meters.faderRequest(counts, t0 + 8));
    EXPECT_EQ(meters.nextMissingQuery(), t0 + 12);
}

// One row of the incremental sweep test. An empty `expected` stands for no request at all, because
// the test turns a missing optional into OSCFaderRequest() before comparing.
struct IncrementalCase {
    const char* name;
    ChannelCounts counts;
    std::vector<const char*> known;  // messages applied before the due sweep
    OSCFaderRequest expected;
};

class IncrementalSweepTest : public testing::TestWithParam<IncrementalCase> {};

TEST_P(IncrementalSweepTest, AsksOnlyForWhatIsMissing) {
    const IncrementalCase& c = GetParam();
    GlobalOSCMeters meters(2);
    // The full sweep has to be spent first. It makes the incremental sweep, the one under test,
    // due at t0 + 4.
    ASSERT_TRUE(meters.faderRequest(c.counts, t0));
    for (const char* address : c.known) {
        const std::string text(address);
        // Link messages get 1 (linked) for channel 1 and 0 for the other channels; everything else
        // is a fader at -5. The "/1/" in an address such as /mix/in/1/2/fader has no effect, since
        // the ending is checked first.
        receive(meters,
                level(text, text.ends_with("stereo") ? (text.find("/1/") != std::string::npos ? 1.0f : 0.0f) : -5.0f),
                t0 + 1);
    }
    const auto request = meters.faderRequest(c.counts, t0 + 4);
    EXPECT_EQ(request.value_or(OSCFaderRequest()), c.expected);
}

// In the first row input 1 lacks only its link and is asked for by itself, while input 3 lacks its
// fader, which brings in submix 2. In the last row all three faders are known, so the submix is
// left out and only the links of channels 0 and 1 remain.
INSTANTIATE_TEST_SUITE_P(
    GlobalOSCMeters, IncrementalSweepTest,
    testing::Values(
        // Input faders are asked for through the submix, never one by one.
        IncrementalCase{
            "input_fader_missing",
            {{in, 4}},
            {"/mix/in/0/2/fader", "/mix/in/1/2/fader", "/mix/in/2/2/fader", "/input/0/stereo", "/input/2/stereo"},
            OSCFaderRequest({{in, {1}}}, 2)},
        IncrementalCase{
            "output_fader_missing",
            {{out, 6}},
            {"/output/0/volume", "/output/1/volume", "/output/2/volume", "/output/3/volume", "/output/4/volume",
             "/output/0/stereo", "/output/2/stereo", "/output/3/stereo", "/output/4/stereo", "/output/1/stereo"},
            OSCFaderRequest({{out, {5}}})},
        // Channel 1 is linked: channel 2 is not considered; the last channel never asks for its link.
        IncrementalCase{"linked_right_channel_and_last_channel",
                        {{in, 3}},
                        {"/mix/in/0/2/fader", "/mix/in/1/2/fader", "/input/0/stereo", "/input/1/stereo"},
                        OSCFaderRequest()},
        IncrementalCase{"stereo_links_unknown",
                        {{pb, 3}},
                        {"/mix/pb/0/2/fader", "/mix/pb/1/2/fader", "/mix/pb/2/2/fader"},
                        OSCFaderRequest({{pb, {0, 1}}})}),
    [](const testing::TestParamInfo<IncrementalCase>& info) { return std::string(info.param.name); });

// New counts don't wait for the sweep due at t0 + 4. They restart the schedule from t0 + 1, which
// puts the next sweep at t0 + 5. With only outputs shown, the request names no submix.
TEST(OSCFaderRequestDecisionTest, ChangedCountsTriggerAFullSweepAtOnce) {
    GlobalOSCMeters meters(0);
    ASSERT_TRUE(meters.faderRequest({{out, 1}}, t0));
    EXPECT_FALSE(meters.faderRequest({{out, 1}}, t0 + 1));
    const auto request = meters.faderRequest({{out, 2}}, t0 + 1);
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, OSCFaderRequest({{out, {0, 1}}}));
    EXPECT_EQ(meters.nextMissingQuery(), t0 + 5);
    EXPECT_EQ(meters.retryInterval(), 8.0);
}

// A known link narrows incremental sweeps only. Input 1 and output 2 are right channels of linked
// pairs here, yet both stay in the full request.
TEST(OSCFaderRequestDecisionTest, AFullSweepAsksForTheRightChannelsOfKnownPairsToo) {
    GlobalOSCMeters meters(0);
    receive(meters, level("/input/0/stereo", 1.0f), t0);
    receive(meters, level("/output/1/stereo", 1.0f), t0);
    EXPECT_EQ(meters.faderRequest({{in, 2}, {out, 3}}, t0), OSCFaderRequest({{in, {0, 1}}, {out, {0, 1, 2}}}, 0));
    // So does the full sweep after a change of counts.
    EXPECT_EQ(meters.faderRequest({{in, 2}, {out, 4}}, t0 + 1),
              OSCFaderRequest({{in, {0, 1}}, {out, {0, 1, 2, 3}}}, 0));
}

// Whatever clears the request schedule makes the next decision a full sweep
// at once, although the incremental one would not be due for seconds.
TEST(OSCFaderRequestDecisionTest, AfterAResetTheNextDecisionIsAFullSweepAtOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<OSCMessage, double>> reset;  // messages and their times after t0
    };
    const Case cases[] = {
        {"connection 0 then 1", {{level("/status/connection", 0.0f), 1.0}, {level("/status/connection", 1.0f), 1.2}}},
        {"another device", {{intake_test::message("/status/device", {std::string("UCX II")}), 1.0}}},
    };
    const ChannelCounts counts{{in, 1}, {out, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalOSCMeters meters(1);
        // A device name has to be known beforehand, so that the "UCX II" of the second case is a
        // change of device and not the first name heard.
        receive(meters, intake_test::message("/status/device", {std::string("UFX III")}), t0);
        // These four messages supply every value the counts call for, so an incremental sweep
        // would ask for nothing. The request expected after the reset can therefore only be a full
        // sweep.
        receive(meters, level("/mix/in/0/1/fader", -3.0f), t0);
        receive(meters, level("/output/0/volume", -3.0f), t0);
        receive(meters, level("/output/1/volume", -3.0f), t0);
        receive(meters, level("/output/0/stereo", 0.0f), t0);
        ASSERT_TRUE(meters.faderRequest(counts, t0));
        ASSERT_FALSE(meters.faderRequest(counts, t0 + 1));  // the next sweep is due at t0 + 4
        for (const auto& [message, after] : c.reset) receive(meters, message, t0 + after);
        EXPECT_EQ(meters.faderRequest(counts, t0 + 1.5), OSCFaderRequest({{in, {0}}, {out, {0, 1}}}, 1));
        EXPECT_EQ(meters.nextMissingQuery(), t0 + 1.5 + 4);
    }
}

// Neither call is recorded as a sweep: requestedCounts() stays empty and the three schedule values
// keep their starting state of 0.0, 4.0 and 0.0.
TEST(OSCFaderRequestDecisionTest, DisconnectedOrNoCountsDecidesNothingAndKeepsTheSchedule) {
    GlobalOSCMeters meters(0);
    EXPECT_FALSE(meters.faderRequest({}, t0));
    EXPECT_FALSE(meters.requestedCounts());
    receive(meters, level("/status/connection", 0.0f), t0);
    EXPECT_FALSE(meters.faderRequest({{out, 2}}, t0 + 1));
    EXPECT_FALSE(meters.requestedCounts());
    EXPECT_EQ(meters.nextMissingQuery(), 0.0);
    EXPECT_EQ(meters.retryInterval(), 4.0);
    EXPECT_EQ(meters.nextQuietProbe(), 0.0);
}

// While outputs 0 and 1 are linked, the unknown volume of output 1 is ignored. Unlinking makes it
// a missing value, and the sweep runs at t0 + 2 instead of t0 + 4.
TEST(OSCFaderRequestDecisionTest, UnlinkingMakesTheNextSweepDueAtOnce) {
    GlobalOSCMeters meters(0);
    const ChannelCounts counts{{out, 2}};
    receive(meters, level("/output/0/volume", -1.0f), t0);
    receive(meters, level("/output/0/stereo", 1.0f), t0);
    ASSERT_TRUE(meters.faderRequest(counts, t0));
    EXPECT_FALSE(meters.faderRequest(counts, t0 + 1));
    receive(meters, level("/output/0/stereo", 0.0f), t0 + 2);
    const auto request = meters.faderRequest(counts, t0 + 2);
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, OSCFaderRequest({{out, {1}}}));
    // The wait starts over at 4 s as well; the 8 s left by the full sweep would have given t0 +
    // 10.
    EXPECT_EQ(meters.nextMissingQuery(), t0 + 6);
}

TEST(OSCFaderRequestDecisionTest, QuietProbeAsksForOneKnownFaderAndAnAnswerKeepsTheMeters) {
    GlobalOSCMeters meters(1);
    const ChannelCounts counts{{out, 2}};
    // Output 1 is learned before output 0, yet the probe below names output 0, so the choice does
    // not follow the order of arrival.
    receive(meters, level("/output/1/volume", -7.0f), t0);
    receive(meters, level("/output/0/volume", -7.0f), t0);
    receive(meters, level("/output/0/stereo", 0.0f), t0);
    ASSERT_TRUE(meters.faderRequest(counts, t0));
    // Silence is counted from this message, which makes the probe due at t0 + 4.5, half a second
    // after the incremental sweep.
    const double last = t0 + 0.5;
    receive(meters, level("/level/out/1", -20.0f), last);
    EXPECT_FALSE(meters.faderRequest(counts, t0 + 4));  // the due sweep finds nothing missing

    EXPECT_FALSE(meters.faderRequest(counts, last + 3.9));
    const auto probe = meters.faderRequest(counts, last + 4);
    ASSERT_TRUE(probe);
    EXPECT_EQ(*probe, OSCFaderRequest({{out, {0}}}));
    // Probes are themselves spaced 4 s apart, so an unanswered one is not repeated on the next
    // call.
    EXPECT_EQ(meters.nextQuietProbe(), last + 8);
    EXPECT_FALSE(meters.faderRequest(counts, last + 4.5));

    // The mixer answers: activity is renewed and nothing is cleared at 5 s.
    receive(meters, level("/output/0/volume", -7.0f), last + 4.6);
    EXPECT_FALSE(meters.frame(last + 5.5).empty());
    // Two things are due by now, the probe time and the sweep set for t0 + 8. The sweep finds
    // nothing missing, and the probe also needs 4 s of silence, reached at last + 8.6.
    EXPECT_FALSE(meters.faderRequest(counts, last + 8));  // only 3.4 s of silence
    EXPECT_EQ(meters.faderRequest(counts, last + 8.6), OSCFaderRequest({{out, {0}}}));
}

// An output that is shown wins over an input fader. The input fader can be probed only through its
// submix, and only while its own channel is shown.
TEST(OSCFaderRequestDecisionTest, QuietProbeFallsBackToTheSubmixAndSkipsUncountedChannels) {
    struct Case {
        ChannelCounts counts;
        std::optional<OSCFaderRequest> expected;
    };
    const std::vector<Case> cases{
        {{{in, 4}, {out, 3}}, OSCFaderRequest({}, 1)},         // output 3 is beyond the shown outputs
        {{{pb, 1}, {out, 4}}, OSCFaderRequest({{out, {3}}})},  // output 3 is shown
        {{{pb, 1}}, std::nullopt},                             // the input fader's group is not shown
        {{{in, 4}, {out, 4}}, OSCFaderRequest({{out, {3}}})},  // both qualify: the output channel alone
    };
    for (const Case& c : cases) {
        GlobalOSCMeters meters(1);
        meters.faderRequest(c.counts, t0);  // the full sweep
        receive(meters, level("/mix/in/3/1/fader", -2.0f), t0 + 0.5);
        receive(meters, level("/output/3/volume", -2.0f), t0 + 0.5);
        // This sweep still finds something missing in each case and moves the next one to t0 + 12.
        // At t0 + 4.6, which is 4.1 s after the last message, only the quiet probe can produce a
        // request.
        meters.faderRequest(c.counts, t0 + 4);  // the first incremental one
        EXPECT_EQ(meters.faderRequest(c.counts, t0 + 4.6), c.expected);
    }
}

struct ValidationCase {
    const char* name;
    OSCFaderRequest request;
    std::uint16_t port;
    bool sendable;
};

class RequestValidationTest : public testing::TestWithParam<ValidationCase> {};

// One invalid part makes the whole request unsendable; the valid parts next to it are not sent on
// their own.
TEST_P(RequestValidationTest, DropsInvalidRequestsWhole) {
    EXPECT_EQ(GetParam().request.isSendable(GetParam().port), GetParam().sendable);
}

// Channels and submixes both run from 0 to 1023, and the rows sit on the edges: 1023 passes, while
// 1024 and -1 fail. A group with an empty channel list asks for nothing, so it counts as an empty
// request.
INSTANTIATE_TEST_SUITE_P(
    OSCFaderRequest, RequestValidationTest,
    testing::Values(ValidationCase{"channels_and_submix", OSCFaderRequest({{in, {0, 1023}}}, 1023), 7001, true},
                    ValidationCase{"submix_only", OSCFaderRequest({}, 0), 7001, true},
                    ValidationCase{"channels_only", OSCFaderRequest({{out, {5}}}), 7001, true},
                    ValidationCase{"port_zero", OSCFaderRequest({{out, {5}}}), 0, false},
                    ValidationCase{"empty", OSCFaderRequest(), 7001, false},
                    ValidationCase{"empty_group_only", OSCFaderRequest(OSCFaderRequest::Channels{{in, {}}}), 7001,
                                   false},
                    ValidationCase{"channel_1024", OSCFaderRequest({{in, {0, 1024}}}, 0), 7001, false},
                    ValidationCase{"channel_negative", OSCFaderRequest({{pb, {-1}}}), 7001, false},
                    ValidationCase{"submix_negative", OSCFaderRequest({}, -1), 7001, false},
                    ValidationCase{"submix_1024_with_channels", OSCFaderRequest({{out, {1}}}, 1024), 7001, false}),
    [](const testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// Channels are ordered as numbers, not as text, so 2 comes before 10. Input is listed twice, and
// the second, empty entry does not replace channels 10 and 2.
TEST(OSCFaderRequestTest, AddressesFollowTheGroupOrderAndAscendingChannels) {
    const OSCFaderRequest request({{out, {12, 3}}, {pb, {7}}, {in, {10, 2}}, {ChannelGroup::input, {}}}, 23);
    EXPECT_EQ(request.addresses(),
              (std::vector<std::string>{"/sendchan/input/2", "/sendchan/input/10", "/sendchan/playback/7",
                                        "/sendchan/output/3", "/sendchan/output/12", "/sendsubmix/23"}));
    EXPECT_TRUE(OSCFaderRequest(OSCFaderRequest::Channels{{in, {}}}).isEmpty());

    const OSCMessage message = OSCFaderRequest::message("/sendsubmix/0");
    EXPECT_EQ(message, (OSCMessage{"/sendsubmix/0", {OSCArgument(1.0f)}}));
    const auto bytes = OSCPacket::encode(message);
    ASSERT_TRUE(bytes);
    // The address has 13 characters and is padded with zeros to 16 bytes; the type tags take 4 and
    // the float 4, which makes 24. The value 1.0 is big-endian, 3F 80 00 00.
    EXPECT_EQ(bytes->size(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes->end() - 8, bytes->end()),
              (std::vector<std::uint8_t>{',', 'f', 0, 0, 0x3F, 0x80, 0, 0}));
}

TEST(OSCFaderRequestTest, LoopbackSelfSendGuard) {
    struct Case {
        std::uint16_t totalMixPort;
        const char* host;
        bool reachesOwnSocket;
    };
    const std::vector<Case> cases{
        {9001, "127.0.0.1", true},      // a loopback host on the receive port: the socket itself
        {9001, "127.0.0.2", true},      //
        {7001, "127.0.0.1", false},     // the mixer's incoming port
        {9001, "192.168.1.20", false},  // another machine listens on that port
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OSCFaderRequest::reachesOwnSocket(c.totalMixPort, 9001, address(c.host)), c.reachesOwnSocket)
            << c.host << ":" << c.totalMixPort;
    }
}

TEST(OSCFaderRequestTest, RequestsForARemoteMixerAreDecidedAndSendable) {
    // With the mixer at 192.168.1.20 and its incoming port equal to the receive
    // port, requests are decided and would go there (no packet is sent here).
    GlobalOSCMeters meters(0);
    const auto request = meters.faderRequest({{out, 1}}, t0);
    ASSERT_TRUE(request);
    // isSendable() is given no host, so a port equal to the receive port does not count against
    // the request here; that question is left to reachesOwnSocket().
    EXPECT_TRUE(request->isSendable(9001));
    EXPECT_FALSE(OSCFaderRequest::reachesOwnSocket(9001, 9001, address("192.168.1.20")));
    EXPECT_EQ(request->addresses(), std::vector<std::string>{"/sendchan/output/0"});
}

}  // namespace
}  // namespace peakwell
