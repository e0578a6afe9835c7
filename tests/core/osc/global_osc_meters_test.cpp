/*
 * Drives GlobalOSCMeters with single OSC messages at chosen times and checks the state they leave
 * behind. The parameterised table covers which addresses and arguments are understood, while the
 * later tests follow state over time: connection, device change, stereo pairs, silence and falling
 * peaks. Time enters only through arguments, so calls are made in rising time order. Calling frame
 * does more than read: it expires old state and moves peaks, so the frames requested earlier
 * affect later results.
 */
#include "core/osc/global_osc_meters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "intake_test_datagrams.hpp"

namespace peakwell {
namespace {

using intake_test::level;
using intake_test::message;
using intake_test::receive;

// A base time well away from zero, so that a time field left at 0 cannot be mistaken for one that
// was set.
constexpr double t0 = 100.0;
// A float, unlike the stored readings, because level messages carry 32-bit float arguments.
constexpr float inf = std::numeric_limits<float>::infinity();

// What a first level leaves behind: the peak equals the level and is held for 0.7 s after the
// message. Later levels can move the two apart, so this fits only a channel whose peak was just
// set.
MeterReading levelReading(double value, double time) { return MeterReading{value, value, std::nullopt, time + 0.7}; }
// A fader alone sets no level or peak, and its hold time stays 0.
MeterReading faderReading(double value) { return MeterReading{std::nullopt, std::nullopt, value, 0}; }

// One message applied to fresh meters (fader submix 5): what it leaves behind.
struct VocabularyCase {
    const char* name;
    OSCMessage message;
    ReadingsMap readings;
    // Whether the message counted as activity. An ignored message must not, or unrelated traffic
    // would keep old state from expiring.
    bool activity;
    StereoSettings stereo = {};
    std::optional<std::string> device = std::nullopt;
};

class VocabularyTest : public testing::TestWithParam<VocabularyCase> {};

TEST_P(VocabularyTest, AppliesOnlyTheKnownAddresses) {
    const VocabularyCase& c = GetParam();
    // Fader messages name a submix, and only those for submix 5 are taken here; the case for
    // submix 4 leaves nothing behind.
    GlobalOSCMeters meters(5);
    receive(meters, c.message, t0);
    EXPECT_EQ(meters.readings(), c.readings);
    EXPECT_EQ(meters.lastActivity().has_value(), c.activity);
    EXPECT_EQ(meters.stereoSettings(), c.stereo);
    EXPECT_EQ(meters.deviceName(), c.device);
    // No case in the table sends a valid connection value, so the state must stay "not reported",
    // including after the refused 0.5.
    EXPECT_EQ(meters.connected(), std::nullopt);
}

const ChannelGroup in = ChannelGroup::input;
const ChannelGroup pb = ChannelGroup::playback;
const ChannelGroup out = ChannelGroup::output;

// Channels run from 0 to 1023, but a stereo message stops at 1022, because a link also covers the
// next channel. Stereo accepts exactly 0 and 1. Levels must be a single float that is neither NaN
// nor plus infinity; minus infinity is a valid level. The lambda at the end supplies the test
// names, which is why the case names consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    GlobalOSCMeters, VocabularyTest,
    testing::Values(
        VocabularyCase{"level_input", level("/level/in/3", 1.0f), {{in, {{3, levelReading(1.0, t0)}}}}, true},
        VocabularyCase{
            "level_output_channel_0", level("/level/out/0", -6.0f), {{out, {{0, levelReading(-6, t0)}}}}, true},
        VocabularyCase{
            "level_playback_1023", level("/level/pb/1023", -3.0f), {{pb, {{1023, levelReading(-3, t0)}}}}, true},
        VocabularyCase{"level_signed_channel", level("/level/in/+3", -1.0f), {{in, {{3, levelReading(-1, t0)}}}}, true},
        VocabularyCase{"level_minus_infinity", level("/level/in/3", -inf), {{in, {{3, levelReading(-inf, t0)}}}}, true},
        VocabularyCase{"level_plus_infinity", level("/level/in/3", inf), {}, false},
        VocabularyCase{"level_nan", level("/level/in/3", std::nanf("")), {}, false},
        VocabularyCase{"level_five_components", level("/level/in/3/", 1.0f), {}, false},
        VocabularyCase{"level_empty_channel", level("/level/in/", 1.0f), {}, false},
        VocabularyCase{"level_channel_1024", level("/level/in/1024", 1.0f), {}, false},
        VocabularyCase{"level_channel_negative", level("/level/in/-1", 1.0f), {}, false},
        VocabularyCase{"level_unknown_group", level("/level/xx/3", 1.0f), {}, false},
        VocabularyCase{"level_int_argument", message("/level/in/3", {std::int32_t{1}}), {}, false},
        VocabularyCase{"level_double_argument", message("/level/in/3", {1.0}), {}, false},
        VocabularyCase{"level_two_arguments", message("/level/in/3", {1.0f, 1.0f}), {}, false},
        VocabularyCase{"level_no_argument", message("/level/in/3", {}), {}, false},
        VocabularyCase{
            "submix_fader_input", level("/mix/in/2/5/fader", -10.0f), {{in, {{2, faderReading(-10)}}}}, true},
        VocabularyCase{"submix_fader_playback", level("/mix/pb/7/5/fader", 3.0f), {{pb, {{7, faderReading(3)}}}}, true},
        VocabularyCase{
            "submix_fader_minus_infinity", level("/mix/in/2/5/fader", -inf), {{in, {{2, faderReading(-inf)}}}}, true},
        VocabularyCase{"submix_fader_other_submix", level("/mix/in/2/4/fader", -10.0f), {}, false},
        VocabularyCase{"submix_fader_output_group", level("/mix/out/2/5/fader", -10.0f), {}, false},
        VocabularyCase{"submix_volume", level("/mix/in/2/5/volume", -10.0f), {}, false},
        VocabularyCase{"output_volume", level("/output/7/volume", -2.5f), {{out, {{7, faderReading(-2.5)}}}}, true},
        VocabularyCase{"output_fader", level("/output/7/fader", -2.5f), {}, false},
        VocabularyCase{"output_volume_1024", level("/output/1024/volume", -2.5f), {}, false},
        VocabularyCase{"stereo_link", level("/input/1/stereo", 1.0f), {}, true, {{in, {{1, true}}}}},
        VocabularyCase{"stereo_unlink", level("/output/4/stereo", 0.0f), {}, true, {{out, {{4, false}}}}},
        VocabularyCase{"stereo_1022", level("/playback/1022/stereo", 1.0f), {}, true, {{pb, {{1022, true}}}}},
        VocabularyCase{"stereo_1023", level("/input/1023/stereo", 1.0f), {}, false},
        VocabularyCase{"stereo_other_value", level("/input/1/stereo", 0.5f), {}, false},
        VocabularyCase{"stereo_short_group", level("/in/1/stereo", 1.0f), {}, false},
        VocabularyCase{"connection_half", level("/status/connection", 0.5f), {}, false},
        VocabularyCase{"dsp_activity_only", level("/status/dsp", 0.3f), {}, true},
        VocabularyCase{"dsp_infinite", level("/status/dsp", inf), {}, false},
        VocabularyCase{"device_name_trimmed",
                       message("/status/device", {std::string(" \tFireface UFX+\n ")}),
                       {},
                       true,
                       {},
                       "Fireface UFX+"},
        VocabularyCase{"device_name_unicode_spaces",
                       message("/status/device", {std::string("\u00A0UCX II\u3000")}),
                       {},
                       true,
                       {},
                       "UCX II"},
        VocabularyCase{"device_name_blank", message("/status/device", {std::string("  \n")}), {}, false},
        VocabularyCase{"device_other_address", message("/status/name", {std::string("UFX")}), {}, false},
        VocabularyCase{"device_float", level("/status/device", 1.0f), {}, false},
        VocabularyCase{"unknown_address", level("/foo/bar", 1.0f), {}, false}),
    [](const testing::TestParamInfo<VocabularyCase>& info) { return std::string(info.param.name); });

TEST(GlobalOSCMetersTest, ConnectionZeroClearsAndBlocksUntilConnectionOne) {
    GlobalOSCMeters meters(0);
    receive(meters, message("/status/device", {std::string("UFX")}), t0);
    receive(meters, level("/level/in/0", -3.0f), t0);
    receive(meters, level("/input/0/stereo", 1.0f), t0);
    // The name came before the connection report. Reporting a connection for the first time does
    // not clear what was already received.
    receive(meters, level("/status/connection", 1.0f), t0);
    EXPECT_EQ(meters.activeDeviceName(), "UFX");

    // The message that clears everything still counts as activity, which is why lastActivity is t0
    // + 1 further down.
    receive(meters, level("/status/connection", 0.0f), t0 + 1);
    EXPECT_EQ(meters.connected(), false);
    EXPECT_TRUE(meters.readings().empty());
    EXPECT_TRUE(meters.stereoSettings().empty());
    EXPECT_EQ(meters.deviceName(), std::nullopt);

    // Level, fader and stereo messages are all dropped while disconnected. Dropping them must also
    // leave lastActivity alone.
    receive(meters, level("/level/in/0", -3.0f), t0 + 2);
    receive(meters, level("/output/0/volume", -3.0f), t0 + 2);
    receive(meters, level("/input/0/stereo", 1.0f), t0 + 2);
    EXPECT_TRUE(meters.readings().empty());
    EXPECT_TRUE(meters.stereoSettings().empty());
    EXPECT_EQ(meters.lastActivity(), t0 + 1);

    // A name arriving while disconnected is kept but not shown.
    receive(meters, message("/status/device", {std::string("UFX")}), t0 + 2);
    EXPECT_EQ(meters.deviceName(), "UFX");
    EXPECT_EQ(meters.activeDeviceName(), std::nullopt);

    receive(meters, level("/status/connection", 1.0f), t0 + 3);
    EXPECT_EQ(meters.activeDeviceName(), "UFX");
    // Readings are accepted again from here on, but the ones cleared earlier do not return; they
    // have to be sent anew.
    receive(meters, level("/level/in/0", -3.0f), t0 + 3);
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).at(0).level, -3.0);
}

TEST(GlobalOSCMetersTest, DeviceChangeClearsStateAndSameNameOnlyRefreshesActivity) {
    GlobalOSCMeters meters(0);
    receive(meters, level("/status/connection", 1.0f), t0);
    receive(meters, message("/status/device", {std::string("UFX")}), t0);
    receive(meters, level("/level/in/0", -3.0f), t0);
    receive(meters, level("/input/0/stereo", 1.0f), t0);
    // Making the request is what records the counts, so requestedCounts is set only after this
    // call.
    ASSERT_TRUE(meters.faderRequest({{ChannelGroup::input, 2}}, t0));
    ASSERT_TRUE(meters.requestedCounts());

    // The name is trimmed before it is compared, so the added spaces do not make it a different
    // device.
    receive(meters, message("/status/device", {std::string(" UFX ")}), t0 + 1);
    EXPECT_EQ(meters.readings().size(), 1u);
    EXPECT_EQ(meters.stereoSettings().size(), 1u);
    EXPECT_TRUE(meters.requestedCounts());
    EXPECT_EQ(meters.connected(), true);
    EXPECT_EQ(meters.lastActivity(), t0 + 1);

    receive(meters, message("/status/device", {std::string("UCX")}), t0 + 2);
    EXPECT_TRUE(meters.readings().empty());
    EXPECT_TRUE(meters.stereoSettings().empty());
    // The recorded counts belonged to the old device. Forgetting them makes a request due again
    // for the new one.
    EXPECT_FALSE(meters.requestedCounts());
    EXPECT_EQ(meters.connected(), std::nullopt);  // true becomes "not reported"
    EXPECT_EQ(meters.activeDeviceName(), "UCX");

    // A reported disconnection survives a device change.
    receive(meters, level("/status/connection", 0.0f), t0 + 3);
    receive(meters, message("/status/device", {std::string("UFX")}), t0 + 3);
    receive(meters, message("/status/device", {std::string("UCX")}), t0 + 3);
    // Both messages are real changes, from UCX to UFX and back, and neither turns the reported
    // false into "not reported".
    EXPECT_EQ(meters.connected(), false);
}

TEST(GlobalOSCMetersTest, LinkedPairTakesTheLeftFaderInFramesOnly) {
    GlobalOSCMeters meters(0);
    receive(meters, level("/mix/in/1/0/fader", -4.0f), t0);
    receive(meters, level("/mix/in/2/0/fader", -9.0f), t0);
    // The level keeps channel 2's entry alive, so the test can look at its cleared fader instead
    // of finding no entry.
    receive(meters, level("/level/in/2", -20.0f), t0);
    // Channel 1 is the left side and channel 2 the right side of the pair.
    receive(meters, level("/input/1/stereo", 1.0f), t0);

    // The right channel's stored fader is cleared and later ones ignored.
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).at(2).fader, std::nullopt);
    receive(meters, level("/mix/in/2/0/fader", -12.0f), t0 + 0.1);
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).at(2).fader, std::nullopt);
    // The ignored fader at t0 + 0.1 is not counted as activity.
    EXPECT_EQ(meters.lastActivity(), t0);

    // The frame is a copy in which the right channel shows the left fader, -4. The stored reading
    // stays without a fader, so the borrowed value cannot outlive the link.
    const ReadingsMap frame = meters.frame(t0 + 0.2);
    EXPECT_EQ(frame.at(ChannelGroup::input).at(2).fader, -4.0);
    EXPECT_EQ(frame.at(ChannelGroup::input).at(2).level, -20.0);
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).at(2).fader, std::nullopt);

    // A pair whose right channel has no reading gets one in the frame.
    receive(meters, level("/output/4/volume", -1.0f), t0 + 0.3);
    receive(meters, level("/output/4/stereo", 1.0f), t0 + 0.3);
    const ReadingsMap second = meters.frame(t0 + 0.4);
    // The added channel has a fader but no level or peak, since nothing was received for it.
    EXPECT_EQ(second.at(ChannelGroup::output).at(5), faderReading(-1.0));
    EXPECT_FALSE(meters.readings().at(ChannelGroup::output).contains(5));

    // Linking again an already linked pair changes nothing; unlinking makes the next sweep due at once.
    receive(meters, level("/input/1/stereo", 0.0f), t0 + 1);
    // Linking threw away the right fader, so after unlinking it is missing and has to be asked for
    // again.
    EXPECT_EQ(meters.nextMissingQuery(), t0 + 1);
    EXPECT_EQ(meters.retryInterval(), 4.0);
    receive(meters, level("/mix/in/2/0/fader", -12.0f), t0 + 1);
    // The same message that was ignored while the pair was linked is now stored, and the frame no
    // longer replaces it with the left fader.
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).at(2).fader, -12.0);
    EXPECT_EQ(meters.frame(t0 + 1).at(ChannelGroup::input).at(2).fader, -12.0);
}

TEST(GlobalOSCMetersTest, LevelsStoppingKeepsOnlyFadersUntilTheNextLevel) {
    GlobalOSCMeters meters(0);
    receive(meters, level("/level/in/0", -3.0f), t0);
    receive(meters, level("/level/in/1", -3.0f), t0);
    receive(meters, level("/mix/in/0/0/fader", -6.0f), t0);
    receive(meters, level("/level/out/2", -8.0f), t0);

    // The status messages keep the device active, so that only the levels go quiet. Without them
    // the general silence rule would clear everything, faders included.
    for (double t = t0 + 1; t < t0 + 5; t += 1) receive(meters, level("/status/dsp", 0.1f), t);
    // Last level at t0, so 4.999 s is just short of the 5 s limit.
    receive(meters, level("/status/dsp", 0.1f), t0 + 4.999);
    EXPECT_FALSE(meters.awaitingLevelChange());
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).size(), 2u);

    receive(meters, level("/status/dsp", 0.1f), t0 + 5);
    EXPECT_TRUE(meters.awaitingLevelChange());
    // Channel 0 keeps its fader but loses level, peak and hold time. Input channel 1 and output
    // channel 2 had only levels, so their entries go, and the output group goes with them.
    EXPECT_EQ(meters.readings(), (ReadingsMap{{ChannelGroup::input, {{0, faderReading(-6)}}}}));
    EXPECT_EQ(meters.lastLevelPacket(), std::nullopt);
    EXPECT_EQ(meters.lastFrame(), std::nullopt);

    // One level on any channel ends the waiting, even though channel 1's entry had been removed.
    // Its peak starts afresh at -9, not at the old -3.
    receive(meters, level("/level/in/1", -9.0f), t0 + 6);
    EXPECT_FALSE(meters.awaitingLevelChange());
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).at(1), levelReading(-9, t0 + 6));
}

TEST(GlobalOSCMetersTest, SilenceClearsEverythingAfterFiveSeconds) {
    GlobalOSCMeters meters(0);
    receive(meters, level("/status/connection", 1.0f), t0);
    receive(meters, message("/status/device", {std::string("UFX")}), t0);
    receive(meters, level("/level/in/0", -3.0f), t0 + 1);
    receive(meters, level("/input/0/stereo", 1.0f), t0 + 1);
    ASSERT_TRUE(meters.faderRequest({{ChannelGroup::input, 2}}, t0 + 1));

    // The last message came at t0 + 1, so the limit falls at t0 + 6. No message triggers the
    // expiry: asking for the frame does.
    EXPECT_FALSE(meters.frame(t0 + 5.999).empty());
    EXPECT_TRUE(meters.frame(t0 + 6).empty());
    EXPECT_EQ(meters.deviceName(), std::nullopt);
    EXPECT_EQ(meters.lastActivity(), std::nullopt);
    EXPECT_EQ(meters.connected(), std::nullopt);
    EXPECT_TRUE(meters.stereoSettings().empty());
    EXPECT_FALSE(meters.requestedCounts());
    EXPECT_EQ(meters.nextQuietProbe(), 0.0);
    // Full silence resets this flag as well; it stands for levels stopping while other messages
    // still arrive.
    EXPECT_FALSE(meters.awaitingLevelChange());

    // A reported disconnection is not forgotten by silence.
    GlobalOSCMeters disconnected(0);
    receive(disconnected, level("/status/connection", 0.0f), t0);
    // Called for its side effect of expiring old state; the returned frame is not needed.
    disconnected.frame(t0 + 10);
    EXPECT_EQ(disconnected.connected(), false);
}

TEST(GlobalOSCMetersTest, APeakFallingToExactlyMinusSixtySnapsToTheLevel) {
    GlobalOSCMeters meters(0);
    receive(meters, level("/level/out/0", -49.0f), 100.3);  // held until 101.0
    // The level drops but the peak stays at -49, because its hold from 100.3 has not ended. A
    // lower level does not renew the hold.
    receive(meters, level("/level/out/0", -70.0f), 100.5);
    EXPECT_EQ(meters.frame(100.75).at(ChannelGroup::output).at(0).peak, -49.0);
    // Half a second after the hold: -49 − 22 × 0.5 = -60 exactly, which snaps.
    EXPECT_EQ(meters.frame(101.5).at(ChannelGroup::output).at(0).peak, -70.0);
}

TEST(GlobalOSCMetersTest, FramesDecayReleasedPeaksBy22dBPerSecond) {
    GlobalOSCMeters meters(0);
    receive(meters, level("/level/in/0", -10.0f), t0);  // peak -10 held until t0 + 0.7
    receive(meters, level("/level/in/0", -30.0f), t0 + 0.1);
    receive(meters, level("/level/in/1", -5.0f), t0 + 1.1);  // still held at the frames below

    // The first frame has no previous one: nothing falls yet.
    const double first = t0 + 1.2 - 1.0 / 30.0;
    // Channel 0's hold ended at t0 + 0.7, yet the time since then is not made up for: falling is
    // measured between frames, and there is no earlier one.
    EXPECT_EQ(meters.frame(first).at(ChannelGroup::input).at(0).peak, -10.0);
    const ReadingsMap frame = meters.frame(t0 + 1.2);
    // Only the 1/30 s since the previous frame counts, so the peak falls by 22 / 30, about 0.73
    // dB, to about -10.73.
    EXPECT_NEAR(*frame.at(ChannelGroup::input).at(0).peak, -10.0 - 22.0 / 30.0, 1e-9);
    EXPECT_EQ(frame.at(ChannelGroup::input).at(0).level, -30.0);
    EXPECT_EQ(frame.at(ChannelGroup::input).at(1).peak, -5.0);
    // The fallen peak is written back to the stored readings, so the next frame continues from it.
    // This differs from a linked pair's fader, which is changed only in the returned copy.
    EXPECT_EQ(meters.readings().at(ChannelGroup::input).at(0).peak, frame.at(ChannelGroup::input).at(0).peak);

    // A hold that ends between two frames decays only from its end.
    receive(meters, level("/level/in/1", -40.0f), t0 + 1.3);
    // A frame inside the hold, which lasts until 1.1 + 0.7 = 1.8. The next frame then counts the
    // fall from 1.8, not from 1.75, giving -5 - 2.2 = -7.2.
    meters.frame(t0 + 1.75);
    const ReadingsMap afterHold = meters.frame(t0 + 1.9);
    EXPECT_NEAR(*afterHold.at(ChannelGroup::input).at(1).peak, -5.0 - 22.0 * (1.9 - 1.8), 1e-9);

    // Falling to -60 or below snaps the peak to the level.
    receive(meters, level("/level/out/0", -50.0f), t0 + 2);
    receive(meters, level("/level/out/0", -70.0f), t0 + 2.1);
    // The hold ended at t0 + 2.7, so this frame takes the first 0.1 s of the fall, to -52.2. The
    // next adds 0.3 s and reaches -58.8.
    meters.frame(t0 + 2.8);
    EXPECT_NEAR(*meters.frame(t0 + 3.1).at(ChannelGroup::output).at(0).peak, -50.0 - 22.0 * 0.4, 1e-9);
    // Another 0.1 s would give -61, which is past -60, so the peak jumps to the level of -70.
    EXPECT_EQ(meters.frame(t0 + 3.2).at(ChannelGroup::output).at(0).peak, -70.0);

    // A minus-infinity level lets the peak fall and then snap to it.
    receive(meters, level("/level/pb/0", -20.0f), t0 + 3.3);
    receive(meters, level("/level/pb/0", -inf), t0 + 3.4);
    meters.frame(t0 + 4.0);
    // The hold ended at t0 + 4.0; two seconds later the peak would be at -20 - 44 = -64, so it
    // snaps. Without the snap it could never reach minus infinity by falling at a fixed rate.
    EXPECT_EQ(meters.frame(t0 + 6.0).at(ChannelGroup::playback).at(0).peak, -inf);
}

// What the next change without a message is, after a few messages at t0.
TEST(GlobalOSCMetersTest, NextChangeIsTheNearestReleaseExpiryOrRequestDeadline) {
    const ChannelCounts none;
    const ChannelCounts counts{{ChannelGroup::input, 2}};

    GlobalOSCMeters fresh(0);
    EXPECT_EQ(fresh.nextChange(none, t0), std::nullopt);  // nothing known: only a message changes anything
    // A time that is already due is reported as the current time.
    EXPECT_EQ(fresh.nextChange(counts, t0), t0);          // counts never requested: due now

    GlobalOSCMeters meters(0);
    receive(meters, level("/level/in/0", -20.0f), t0);
    // Sets the starting point for later falls, since a first frame has no interval to measure.
    meters.frame(t0);
    EXPECT_EQ(meters.nextChange(none, t0), t0 + 5);  // a steady level: its silence expiry
    // The lower level leaves the peak at -20, held from t0, and moves the silence expiry to t0 +
    // 5.2.
    receive(meters, level("/level/in/0", -40.0f), t0 + 0.2);
    EXPECT_EQ(meters.nextChange(none, t0 + 0.3), t0 + 0.7);  // the held peak's release
    EXPECT_EQ(meters.nextChange(none, t0 + 0.8), t0 + 0.8);  // released: it falls on every frame
    meters.frame(t0 + 0.8);
    // In the 1.3 s since the hold ended the peak could have fallen 28.6 dB, to -48.6, but it stops
    // at the level of -40. With nothing left to fall, only the silence expiry remains.
    meters.frame(t0 + 2.0);  // fallen to the level
    EXPECT_EQ(meters.nextChange(none, t0 + 2.0), t0 + 5.2);

    // Requests: the next sweep, or the quiet probe 4 s after the last activity.
    ASSERT_TRUE(meters.faderRequest(counts, t0 + 2.0));
    // The last activity was the level at t0 + 0.2, so the probe comes at t0 + 4.2, ahead of the
    // expiry at t0 + 5.2. Sending a request is not activity and moves neither.
    EXPECT_EQ(meters.nextChange(counts, t0 + 2.0), t0 + 4.2);
    meters.faderRequest(counts, t0 + 4.2);
    // The probe was used up by the request just made, so the silence expiry is next.
    EXPECT_EQ(meters.nextChange(counts, t0 + 4.2), t0 + 5.2);
    // Three channels differ from the two requested before, so a new request is due at once.
    EXPECT_EQ(meters.nextChange(ChannelCounts{{ChannelGroup::input, 3}}, t0 + 4.2), t0 + 4.2);
}

}  // namespace
}  // namespace peakwell
