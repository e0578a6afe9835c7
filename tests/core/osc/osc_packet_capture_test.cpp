/*
 * Tests the path of a raw datagram into the meters, the sample lines and the diagnostics text. A
 * datagram is accepted or rejected as a whole; the messages of an accepted one update the meters
 * and at most one stored sample per address pattern. snapshot() then hands the results to the
 * periodic tick and works on the meters only once the listener is ready. Other tests check the
 * text rules directly, such as patterns, number formats and cutting by characters. The last two
 * cover intake on a second thread and the single wake that sleep() keeps.
 */
#include "core/osc/osc_packet_capture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/osc/osc_text.hpp"
#include "intake_test_datagrams.hpp"

namespace peakwell {
namespace {

using intake_test::bundle;
using intake_test::Bytes;
using intake_test::datagram;

class OSCPacketCaptureTest : public testing::Test {
protected:
    // Declared before the capture because the capture's initialiser uses it, and members are
    // constructed in order of declaration. The time stays at 100.0 until a test sets it.
    ManualClock clock{100.0};
    OSCPacketCapture capture{0, clock};

    void receive(const Bytes& bytes) { capture.receiveDatagram(bytes); }
    std::vector<std::string> observations() const {
        std::vector<std::string> lines;
        for (const auto& sample : capture.samples()) lines.push_back(sample.observation);
        return lines;
    }
};

TEST_F(OSCPacketCaptureTest, CountsInvalidAndEmptyDatagramsAsRejected) {
    receive(datagram("/level/in/0", {-3.0f}));
    EXPECT_EQ(capture.lastPacket(), 100.0);
    // The clock moves on so that a rejected datagram which wrongly renewed the last packet time
    // would show up as 101.0.
    clock.set(101.0);
    receive(Bytes{});
    receive(Bytes{'/', 'a', 0});             // not a multiple of 4
    receive(bundle({}));                     // valid, but no message
    receive(bundle({datagram("/a"), {0}}));  // one good element, one bad: nothing at all
    // The counts are of datagrams, not messages. A well-formed bundle without any message goes to
    // the rejected side too.
    EXPECT_EQ(capture.accepted(), 1u);
    EXPECT_EQ(capture.rejected(), 4u);
    EXPECT_EQ(capture.lastPacket(), 100.0);
    EXPECT_EQ(capture.meters().readings().size(), 1u);
}

TEST_F(OSCPacketCaptureTest, AppliesEveryMessageOfABundleWithOneTime) {
    receive(bundle({datagram("/level/in/0", {-1.0f}), bundle({datagram("/level/in/1", {-2.0f})}),
                    datagram("/level/out/5", {-3.0f})}));
    EXPECT_EQ(capture.accepted(), 1u);
    const ReadingsMap readings = capture.meters().readings();
    // The last field is the arrival time 100.0 plus 0.7. It is the same in all three readings,
    // including the one from the nested bundle, because the whole datagram gets one time.
    EXPECT_EQ(readings.at(ChannelGroup::input).at(0), (MeterReading{-1.0, -1.0, std::nullopt, 100.7}));
    EXPECT_EQ(readings.at(ChannelGroup::input).at(1), (MeterReading{-2.0, -2.0, std::nullopt, 100.7}));
    EXPECT_EQ(readings.at(ChannelGroup::output).at(5), (MeterReading{-3.0, -3.0, std::nullopt, 100.7}));
    EXPECT_EQ(capture.meters().lastActivity(), 100.0);
}

// /level/in/1 and /level/in/2 share one pattern, and the first to arrive represents it. Its later
// value replaces -1.0 with -6.5 in place, so the samples stay in the order in which their patterns
// first appeared.
TEST_F(OSCPacketCaptureTest, OneSamplePerPatternShowsTheLatestMessageOfItsFirstAddress) {
    receive(datagram("/level/in/1", {-1.0f}));
    receive(datagram("/level/in/2", {-2.0f}));
    receive(datagram("/status/dsp", {0.5f}));
    receive(datagram("/level/in/1", {-6.5f}));
    receive(datagram("/level/out/1", {-4.0f}));
    EXPECT_EQ(capture.samples(), (std::vector<OSCPacketCapture::Sample>{{"/level/in/1", "/level/in/1  f -6.5"},
                                                                        {"/status/dsp", "/status/dsp  f 0.5"},
                                                                        {"/level/out/1", "/level/out/1  f -4.0"}}));
    // The other address of the pattern is still applied to the meters.
    EXPECT_EQ(capture.meters().readings().at(ChannelGroup::input).at(2).level, -2.0);
}

TEST_F(OSCPacketCaptureTest, KeepsAtMost48SamplesWhileTheMetersGetEverything) {
    for (int i = 0; i < 48; ++i)
        receive(datagram("/family" + std::string(1, char('a' + i % 26)) + "/x" + std::to_string(i / 26)));
    ASSERT_EQ(capture.samples().size(), 48u);
    receive(datagram("/level/in/4", {-9.0f}));
    EXPECT_EQ(capture.samples().size(), 48u);
    EXPECT_EQ(capture.samples().back().address, "/familyv/x1");
    EXPECT_EQ(capture.meters().readings().at(ChannelGroup::input).at(4).level, -9.0);
    // Once the list is full a new pattern is left out; no older sample makes room for it.
    EXPECT_EQ(capture.diagnosticsText().find("/level/in/4"), std::string::npos);
}

TEST_F(OSCPacketCaptureTest, LongAddressesAreSampledUnderTheirFirst120Characters) {
    // With the slash this is exactly 120 characters, so both addresses below are cut to the same
    // key and the second message updates the sample of the first.
    const std::string stem = "/" + std::string(119, 'x');
    receive(datagram(stem + std::string(80, 'a'), {std::int32_t{1}}));
    receive(datagram(stem + std::string(80, 'b'), {std::int32_t{2}}));
    ASSERT_EQ(capture.samples().size(), 1u);
    EXPECT_EQ(capture.samples()[0].address, stem);
    EXPECT_EQ(capture.samples()[0].observation, stem + "  i 2");

    // 120 characters of two bytes each: 240 bytes, so cut by characters, not bytes.
    std::string wide = "/";
    for (int i = 0; i < 130; ++i) wide += "\u00E9";
    // The slash takes one byte and the 119 letters after it two each, so the cut falls after 239
    // bytes and never splits a letter.
    EXPECT_EQ(OSCPacketCapture::sampleKey(wide), wide.substr(0, 1 + 119 * 2));
    EXPECT_EQ(OSCPacketCapture::sampleKey(stem + "a"), stem);
    EXPECT_EQ(OSCPacketCapture::sampleKey(stem), stem);
}

// Empty segments vanish, and a segment that is a whole number, with or without a sign, becomes
// "#". A lone sign or digits mixed with letters stay as they are.
TEST(OSCPacketCaptureRulesTest, AddressPatterns) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/level/in/12", "level/in/#"},
        {"/mix/in/2/5/fader", "mix/in/#/#/fader"},
        {"//a//-3/", "a/#"},
        {"/x/+7", "x/#"},
        {"/x/1a", "x/1a"},
        {"/x/-", "x/-"},
        {"/", ""},
        {"/status/dsp", "status/dsp"},
    };
    for (const auto& [key, pattern] : cases) EXPECT_EQ(OSCPacketCapture::addressPattern(key), pattern) << key;
}

TEST(OSCPacketCaptureRulesTest, ObservationLines) {
    const std::string longText(100, 'q');
    const std::vector<std::pair<OSCMessage, std::string>> cases{
        {{"/a", {}}, "/a"},
        {{"/a", {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{5}, std::int32_t{6}}},
         "/a  i 1, i 2, i 3, i 4, \u2026"},
        {{"/a", {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}}}, "/a  i 1, i 2, i 3, i 4"},
        {{"/a", {std::int64_t{-5000000000}, 1.0f, -12.5, 1e-05f}}, "/a  h -5000000000, f 1.0, d -12.5, f 1e-05"},
        {{"/a", {longText}}, "/a  s \"" + std::string(64, 'q') + "\""},
        {{"/a", {std::string("say \"hi\"\\\n")}}, "/a  s \"say \\\"hi\\\"\\\\\\n\""},
        {{"/a", {OSCBlob(12, 0xFF), true, false, OSCNull{}}}, "/a  b (12 bytes), T, F, N"},
        {{"/a", {OSCImpulse{}}}, "/a  I"},
    };
    for (const auto& [message, line] : cases) {
        EXPECT_EQ(OSCPacketCapture::observation(message.address, message), line);
        // The in-place reading of the same message gives the same line.
        const Bytes bytes = datagram(message.address, message.arguments);
        // The view reads the datagram in place, so the bytes are held in a named variable that
        // outlives it.
        const auto view = OSCPacketView::parse(bytes);
        ASSERT_TRUE(view);
        EXPECT_EQ(OSCPacketCapture::observation(message.address, *view->begin()), line);
    }
}

// Floats are written out from 0.0001 to just below 2^24 = 16777216 and take an exponent outside
// that range. For doubles the upper switch comes later: 1e15 is still written out, 1e16 is not.
TEST(OSCPacketCaptureRulesTest, FloatTextIsShortestWithAFractionOrExponent) {
    const std::vector<std::pair<float, std::string>> floats{
        {1.0f, "1.0"},
        {-12.5f, "-12.5"},
        {1e-05f, "1e-05"},
        {0.1f, "0.1"},
        {100000.0f, "100000.0"},
        {-0.0f, "-0.0"},
        {3.4028235e38f, "3.4028235e+38"},
        {16777216.0f, "1.6777216e+07"},
        {16777215.0f, "16777215.0"},
        {0.0001f, "0.0001"},
        {0.00009f, "9e-05"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {std::nanf(""), "nan"},
    };
    for (const auto& [value, text] : floats) EXPECT_EQ(osc_text::floatText(value), text);
    // Shortest means shortest for the argument's own type. Widening 0.1f to double first would
    // give 0.10000000149011612 instead of 0.1.
    EXPECT_EQ(osc_text::floatText(0.1), "0.1");
    EXPECT_EQ(osc_text::floatText(-6.0), "-6.0");
    EXPECT_EQ(osc_text::floatText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(osc_text::floatText(1e15), "1000000000000000.0");
    EXPECT_EQ(osc_text::floatText(1e16), "1e+16");
}

TEST(OSCPacketCaptureRulesTest, QuotedStringsEscapeAndCutByCharacters) {
    EXPECT_EQ(osc_text::quoted("a\tb\r\x1b\x7f\u0085\u00E9\u4E2D"), "\"a\\tb\\r\\u{1B}\\u{7F}\\u{85}\u00E9\u4E2D\"");
    std::string wide;
    for (int i = 0; i < 70; ++i) wide += "\u4E2D";
    const OSCMessage message{"/n", {wide}};
    // Each ideograph takes three bytes in UTF-8, so 64 of them are the first 192 bytes.
    EXPECT_EQ(OSCPacketCapture::observation("/n", message), "/n  s \"" + wide.substr(0, std::size_t{64} * 3) + "\"");
}

TEST(OSCPacketCaptureRulesTest, TextsAreCutByWhatAReaderSeesAsOneCharacter) {
    // Each unit is one character to a reader, however many code points it holds.
    const std::vector<std::pair<const char*, std::string>> units{
        {"letter and combining accent", "e\u0301"},
        {"letter and two combining marks", "o\u0308\u0304"},
        {"flag", "\U0001F1E9\U0001F1EA"},
        {"emoji sequence joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"emoji with a skin tone", "\U0001F44D\U0001F3FD"},
        {"Hangul syllable of three jamo", "\u1100\u1161\u11A8"},
        {"CR LF", "\r\n"},
        {"precomposed letter", "\u00E9"},
        {"ideograph", "\u4E2D"},
    };
    const auto repeated = [](const std::string& unit, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += unit;
        return text;
    };
    for (const auto& [name, unit] : units) {
        SCOPED_TRACE(name);
        // String arguments show their first 64 characters.
        const OSCMessage message{"/s", {repeated(unit, 70)}};
        // The cut comes before the escaping. CR LF counts as one character although it is written
        // as the four characters \r\n, so the expected text is quoted after cutting.
        EXPECT_EQ(OSCPacketCapture::observation("/s", message), "/s  s " + osc_text::quoted(repeated(unit, 64)));
        // Addresses longer than 120 bytes are sampled under their first 120 characters.
        EXPECT_EQ(OSCPacketCapture::sampleKey("/" + repeated(unit, 150)), "/" + repeated(unit, 119));
    }
}

// In the first case the 64th character is "e" with both of its marks, and only "z" is dropped.
// Counting 64 bytes would go wrong in the second case, where it would part the last letter from
// its accent.
TEST(OSCPacketCaptureRulesTest, ACutNeverFallsInsideACharacter) {
    const std::string a63(63, 'a');
    const std::vector<std::tuple<const char*, std::string, std::string>> cases{
        // text, and its first 64 characters
        {"marks after the 64th letter", a63 + "e\u0301\u0302z", a63 + "e\u0301\u0302"},
        {"a mark after 64 ASCII letters", a63 + "a\u0301z", a63 + "a\u0301"},
        {"CR LF as the 64th character", a63 + "\r\nz", a63 + "\r\n"},
        {"64 ASCII letters and more", a63 + "ab", a63 + "a"},
        {"flags", a63 + "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", a63 + "\U0001F1E9\U0001F1EA"},
    };
    for (const auto& [name, text, expected] : cases) {
        EXPECT_EQ(osc_text::prefixCharacters(text, 64), expected) << name;
    }
}

TEST_F(OSCPacketCaptureTest, DiagnosticsTextHasTheCountsLineThenTheSamples) {
    EXPECT_EQ(capture.diagnosticsText(), "");
    receive(datagram("/level/out/3", {-6.5f}));
    receive(Bytes{1, 2, 3, 4});
    receive(datagram("/status/device", {std::string("UFX")}));
    EXPECT_EQ(capture.diagnosticsText(),
              "OSC packets 2 \u00B7 Ignored 1\n/level/out/3  f -6.5\n/status/device  s \"UFX\"");

    // A rejected datagram alone is enough for the counts line, which then ends without a line
    // break because no sample follows.
    OSCPacketCapture rejectedOnly(0, clock);
    rejectedOnly.receiveDatagram(Bytes{});
    EXPECT_EQ(rejectedOnly.diagnosticsText(), "OSC packets 0 \u00B7 Ignored 1");
}

// The memo holds one entry per address seen. Reaching 512 does not empty it; the next new address
// does and is then its only entry, so the size goes from 512 to 1. The samples are kept apart from
// it and survive.
TEST_F(OSCPacketCaptureTest, SampleMemoIsEmptiedAt512EntriesWithoutChangingOutcomes) {
    receive(datagram("/level/in/0", {-1.0f}));
    for (int i = 1; i < 512; ++i) receive(datagram("/level/in/" + std::to_string(i), {-1.0f}));
    EXPECT_EQ(capture.memoSize(), 512u);
    receive(datagram("/level/in/512", {-1.0f}));
    EXPECT_EQ(capture.memoSize(), 1u);

    // After the memo was emptied, the first address still represents the pattern and the others still do not.
    receive(datagram("/level/in/0", {-2.0f}));
    receive(datagram("/level/in/7", {-3.0f}));
    EXPECT_EQ(observations(), std::vector<std::string>{"/level/in/0  f -2.0"});
    EXPECT_EQ(capture.memoSize(), 3u);
}

// The second argument only decides whether the diagnostics text is built, and that works in any
// listener state. Readings and requests need the ready state; before it, lastFrame() and
// requestedCounts() stay empty.
TEST_F(OSCPacketCaptureTest, SnapshotTouchesTheMetersOnlyWhileTheListenerIsReady) {
    receive(datagram("/level/out/0", {-3.0f}));
    auto snapshot = capture.snapshot(100.1, true, {{ChannelGroup::output, 1}});
    EXPECT_EQ(snapshot.listenerState, std::nullopt);
    EXPECT_TRUE(snapshot.readings.empty());
    EXPECT_FALSE(snapshot.request);
    EXPECT_EQ(snapshot.diagnostics, "OSC packets 1 \u00B7 Ignored 0\n/level/out/0  f -3.0");
    EXPECT_EQ(capture.meters().lastFrame(), std::nullopt);
    EXPECT_FALSE(capture.meters().requestedCounts());

    capture.storeState(OSCUDPListener::State::failed("Binding UDP port 9001 failed. Address already in use"));
    snapshot = capture.snapshot(100.2, false, {{ChannelGroup::output, 1}});
    EXPECT_EQ(snapshot.listenerState,
              OSCUDPListener::State::failed("Binding UDP port 9001 failed. Address already in use"));
    EXPECT_TRUE(snapshot.readings.empty());
    EXPECT_EQ(snapshot.diagnostics, std::nullopt);

    capture.storeState(OSCUDPListener::State::ready());
    // The two snapshots before this one left the request schedule alone, so this is the first
    // decision and yields the full sweep for output 0.
    snapshot = capture.snapshot(100.3, false, {{ChannelGroup::output, 1}});
    EXPECT_EQ(snapshot.readings.at(ChannelGroup::output).at(0).level, -3.0);
    EXPECT_EQ(snapshot.lastPacket, 100.0);
    ASSERT_TRUE(snapshot.request);
    EXPECT_EQ(snapshot.request->addresses(), std::vector<std::string>{"/sendchan/output/0"});
    EXPECT_EQ(capture.meters().lastFrame(), 100.3);
}

TEST_F(OSCPacketCaptureTest, IntakeOnAnotherThreadMeetsTheTickUnderTheLock) {
    capture.storeState(OSCUDPListener::State::ready());
    const Bytes levels = bundle(
        {datagram("/level/in/0", {-3.0f}), datagram("/level/out/1", {-4.0f}), datagram("/output/1/volume", {-1.0f})});
    constexpr int datagrams = 20000;
    std::thread intake([&] {
        // Each tenth datagram is invalid: its length is a multiple of 4, but it starts neither a
        // message nor a bundle. Of 20000 that makes 2000 rejected and 18000 accepted.
        for (int i = 0; i < datagrams; ++i) capture.receiveDatagram(i % 10 == 9 ? Bytes{9, 9, 9, 9} : levels);
    });
    int ticks = 0;
    while (capture.accepted() + capture.rejected() < datagrams) {
        // A tick advances the time by only a microsecond, so the snapshots stay close to the 100.0
        // at which the datagrams arrive.
        const auto snapshot = capture.snapshot(100.0 + ticks * 1e-6, ticks % 8 == 0, {{ChannelGroup::output, 2}});
        if (!snapshot.readings.empty()) {
            // Input 0 is in every valid bundle and gets no other value, so it must be there with
            // -3.0 as soon as there are any readings.
            EXPECT_EQ(snapshot.readings.at(ChannelGroup::input).at(0).level, -3.0);
        }
        ++ticks;
    }
    intake.join();
    EXPECT_EQ(capture.accepted(), 18000u);
    EXPECT_EQ(capture.rejected(), 2000u);
    const std::string text = capture.diagnosticsText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "OSC packets 18000 \u00B7 Ignored 2000");
}

// snapshot() returns an intake number, and sleep() keeps the callback only if nothing has come in
// since. A datagram that arrives between the two calls thus makes sleep() return false, and the
// caller knows to look again instead of waiting for a wake that would come too late.
TEST_F(OSCPacketCaptureTest, SleepKeepsOneWakeForTheNextIntakeUnlessSomethingCameFirst) {
    int wakes = 0;
    const auto wake = [&wakes] { ++wakes; };
    const std::uint64_t intake = capture.snapshot(clock.now(), false, {}).intake;
    receive(datagram("/status/dsp", {0.5f}));
    EXPECT_FALSE(capture.sleep(intake, wake));  // a datagram came after the snapshot
    receive(datagram("/status/dsp", {0.5f}));
    EXPECT_EQ(wakes, 0);

    ASSERT_TRUE(capture.sleep(capture.snapshot(clock.now(), false, {}).intake, wake));
    receive(Bytes{1, 2, 3});  // rejected ones wake too: the diagnostics count them
    receive(datagram("/status/dsp", {0.5f}));
    // The callback is used up by the first intake, so two datagrams give one wake. To be woken
    // again, a caller has to take a new snapshot and sleep once more.
    EXPECT_EQ(wakes, 1);

    ASSERT_TRUE(capture.sleep(capture.snapshot(clock.now(), false, {}).intake, wake));
    // A change of listener state wakes the sleeper just as a datagram does.
    capture.storeState(OSCUDPListener::State::ready());
    EXPECT_EQ(wakes, 2);

    ASSERT_TRUE(capture.sleep(capture.snapshot(clock.now(), false, {}).intake, wake));
    // A null callback drops the one stored just before, so the next datagram wakes nobody and the
    // count stays at 2.
    EXPECT_FALSE(capture.sleep(0, nullptr));  // forgotten
    receive(datagram("/status/dsp", {0.5f}));
    EXPECT_EQ(wakes, 2);
}

}  // namespace
}  // namespace peakwell
