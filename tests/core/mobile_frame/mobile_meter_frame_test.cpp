/*
 * Checks MobileMeterFrame in both directions: a frame is encoded into one JSON line ending in a
 * line feed, and a line without that line feed is decoded back or refused. Most tests build frames
 * from exampleFrame and turn them into text through lineOf, so an encoding failure shows up there
 * first. The last group feeds whole buffers to takeLatest, which edits the string it is given: it
 * removes complete lines, leaves an unfinished tail in place, and leaves the entire buffer alone
 * when a line is too long. Further tests cover the kind numbering and the building of a frame from
 * stored readings.
 */
#include "core/mobile_frame/mobile_meter_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace peakwell {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// The limit counts the bytes of a line without its line feed: a line of exactly this size is
// accepted and one byte more is refused.
constexpr std::size_t limit = MobileMeterProtocol::maximumLineBytes;

// Covers the value shapes a channel can have: finite numbers, minus infinity, a single absent
// value and a channel with nothing but its number. The playback kind is left out, so the kinds
// written are 0 and 2, not consecutive ones.
MobileMeterFrame exampleFrame() {
    return MobileMeterFrame({MobileMeterGroup{MobileMeterKind::input,
                                              {MobileMeterChannel{1, -18.5, -12.25, -3.5},
                                               MobileMeterChannel{2, -inf, -inf, std::nullopt}}},
                             MobileMeterGroup{MobileMeterKind::output,
                                              {MobileMeterChannel{1, std::nullopt, std::nullopt, std::nullopt},
                                               MobileMeterChannel{2, -40.5, -30.5, std::nullopt}}}},
                            "Studio Interface");
}

// The stream time is passed to the encoder, not taken from the frame. EXPECT is used since the
// fatal ASSERT macros cannot appear in a function that returns a value; a failed encoding is
// reported and gives an empty string.
std::string lineOf(const MobileMeterFrame& frame, std::optional<double> streamTime) {
    auto line = frame.encodedLine(streamTime);
    EXPECT_TRUE(line.has_value());
    return line.value_or("");
}

// A valid line of exactly `size` bytes (without its line feed), padded through the device name.
std::string validLineOfSize(std::size_t size) {
    // The device name is empty rather than absent, so its key and quotes are already part of the
    // measured line and each added 'x' then costs exactly one byte.
    MobileMeterFrame frame(exampleFrame().groups, std::string());
    // The subtracted byte is the line feed, which does not count towards the size.
    const std::size_t bare = lineOf(frame, 1.0).size() - 1;
    // The requested size must be at least the bare size, because the subtraction is unsigned.
    frame.deviceName = std::string(size - bare, 'x');
    std::string line = lineOf(frame, 1.0);
    line.pop_back();
    EXPECT_EQ(line.size(), size);
    return line;
}

// Pins the key order, the omission of absent values and the spelling of minus infinity as a
// string. Comparing whole text catches changes that a decode would hide, such as reordered keys or
// added whitespace.
TEST(MobileMeterFrameTest, WritesTheExampleLineByteForByte) {
    EXPECT_EQ(lineOf(exampleFrame(), 12.75),
              "{\"version\":1,\"groups\":[{\"kind\":0,\"channels\":[{\"number\":1,\"level\":-18.5,\"peak\":-12.25,"
              "\"fader\":-3.5},{\"number\":2,\"level\":\"-inf\",\"peak\":\"-inf\"}]},{\"kind\":2,\"channels\":[{"
              "\"number\":1},{\"number\":2,\"level\":-40.5,\"peak\":-30.5}]}],\"deviceName\":\"Studio Interface\","
              "\"streamTime\":12.75}\n");
}

TEST(MobileMeterFrameTest, ConstructionCarriesVersionOneAndNoStreamTime) {
    // An absent device name and stream time leave no key behind, while an empty group list is
    // still written as an array, since a line without groups is refused on reading.
    const MobileMeterFrame frame({}, std::nullopt);
    EXPECT_EQ(frame.version, 1);
    EXPECT_FALSE(frame.streamTime.has_value());
    EXPECT_EQ(lineOf(frame, std::nullopt), "{\"version\":1,\"groups\":[]}\n");
}

// Writing is more lenient than reading here: the encoder spells out plus infinity and NaN, while
// decodeLine refuses both as a level.
TEST(MobileMeterFrameTest, WritesNonFiniteValuesAsStringsAndReplacesTheStreamTime) {
    MobileMeterFrame frame(
        {MobileMeterGroup{MobileMeterKind::playback,
                          {MobileMeterChannel{1, inf, std::numeric_limits<double>::quiet_NaN(), -inf}}}},
        std::nullopt);
    // The frame's own 99 must not reach the line. The argument replaces it even when it is empty,
    // so no streamTime key is written.
    frame.streamTime = 99;
    EXPECT_EQ(lineOf(frame, std::nullopt),
              "{\"version\":1,\"groups\":[{\"kind\":1,\"channels\":[{\"number\":1,\"level\":\"+inf\",\"peak\":\"nan\","
              "\"fader\":\"-inf\"}]}]}\n");
}

TEST(MobileMeterFrameTest, WriteThenReadRoundTrips) {
    MobileMeterFrame frame = exampleFrame();
    // These numbers are hard to carry through text: the smallest subnormal (5e-324), the lowest
    // finite double, a repeating fraction and a negative zero. Each has to come back as the same
    // double, so the writer may not round to a fixed number of digits.
    frame.groups.push_back(MobileMeterGroup{
        MobileMeterKind::playback,
        {MobileMeterChannel{1, 0.1, 1e-300, 5e-324}, MobileMeterChannel{2, -1.7976931348623157e308, 123456789.125, 0},
         MobileMeterChannel{3, -0.0, -2.0 / 3.0, 1e21}}});
    // Quotes, a backslash, control characters and UTF-8 sequences of two, three and four bytes
    // must all survive escaping. The explicit length sets how many bytes of the literal are taken.
    frame.deviceName = std::string("Fireface \"UFX\" \\ / \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\x9A\n\t\x01\x7F", 31);
    const std::string line = lineOf(frame, 5);
    // The line feed inside the device name has to be escaped, because a raw one would split the
    // frame into two lines for takeLatest.
    ASSERT_EQ(line.find('\n'), line.size() - 1);
    // decodeLine gets the line without its terminator. The view points into `line`, which stays
    // alive through the call.
    const auto decoded = MobileMeterFrame::decodeLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(decoded.has_value());
    MobileMeterFrame expected = frame;
    // The time came from lineOf's argument, so the original frame lacks it and the expected copy
    // has to be given it.
    expected.streamTime = 5;
    EXPECT_EQ(*decoded, expected);
    // Equality treats -0.0 and 0.0 as the same, so the comparison above would not notice a lost
    // sign; the sign bit has to be checked separately.
    EXPECT_TRUE(std::signbit(*decoded->groups[2].channels[2].level));
}

// The stream time is the last key, so two lines of the same frame share every byte up to its
// value. A change that moved the key forward would break this shared prefix.
TEST(MobileMeterFrameTest, TwoStreamTimesDifferOnlyInStreamTime) {
    const std::string first = lineOf(exampleFrame(), 1.5);
    const std::string second = lineOf(exampleFrame(), 1003.0625);
    const std::string key = ",\"streamTime\":";
    // Searching from the end finds the real key even if the same text were to occur earlier in the
    // line.
    const std::size_t at = first.rfind(key);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(first.substr(0, at + key.size()), second.substr(0, at + key.size()));
    EXPECT_EQ(first.substr(at + key.size()), "1.5}\n");
    EXPECT_EQ(second.substr(at + key.size()), "1003.0625}\n");
}

// The literal is split after each escape because a following letter such as 'b' is itself a hex
// digit and would be read as part of the escape.
TEST(MobileMeterFrameTest, WritesBrokenUtf8InTheDeviceNameAsReplacementCharacters) {
    // A stray continuation byte, a truncated sequence, an encoded surrogate and an overlong form.
    const MobileMeterFrame frame({}, std::string("a\x80"
                                                 "b\xE2\x82"
                                                 "c\xED\xA0\x80"
                                                 "d\xC0\xAF"
                                                 "e"));
    const std::string line = lineOf(frame, std::nullopt);
    const auto decoded = MobileMeterFrame::decodeLine(std::string_view(line).substr(0, line.size() - 1));
    // Decoding refuses invalid UTF-8, so a successful decode already shows that the writer
    // repaired the name.
    ASSERT_TRUE(decoded.has_value());
    // The UTF-8 bytes of U+FFFD. A truncated but so far valid sequence (E2 82) gives one
    // replacement, while the surrogate ED A0 80 gives three and the overlong C0 AF gives two, one
    // for each byte that cannot belong to a valid sequence.
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(decoded->deviceName, "a" + r + "b" + r + "c" + r + r + r + "d" + r + r + "e");
}

// Unknown keys are skipped both at the top level and inside a channel. Null means absent for the
// optional values, unlike a null version, which is refused.
TEST(MobileMeterFrameTest, ReadsMinusInfinityNullAndUnknownKeys) {
    const auto frame = MobileMeterFrame::decodeLine(
        R"({"extra":[1,{"a":null}],"version":1,"deviceName":null,"streamTime":null,)"
        R"("groups":[{"kind":1,"channels":[{"number":1,"level":"-inf","peak":null,"fader":-6,"x":true}]}]})");
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, MobileMeterFrame({MobileMeterGroup{MobileMeterKind::playback,
                                                         {MobileMeterChannel{1, -inf, std::nullopt, -6.0}}}},
                                       std::nullopt));
}

// A trailing carriage return counts as whitespace, so a line that ended in CR LF still decodes
// after its line feed is cut off. The exponent form 1.25E+1 reads as 12.5.
TEST(MobileMeterFrameTest, AcceptsAnyJsonNumberFormAndWhitespace) {
    const auto frame =
        MobileMeterFrame::decodeLine(" { \"version\" : 1 , \"groups\" : [ ] , \"streamTime\" : 1.25E+1 } \r");
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->streamTime, 12.5);
    EXPECT_TRUE(frame->groups.empty());
}

struct LineCase {
    const char* name;
    std::string line;
    bool accepted;
};

// Wraps channel text in an otherwise valid line, so that acceptance depends on the channels alone.
std::string withChannels(const std::string& channels) {
    return R"({"version":1,"groups":[{"kind":0,"channels":[)" + channels + "]}]}";
}

// Numbers run from 1 without gaps, as the reader demands, and the comma goes before each entry but
// the first. A count of 0 gives an empty string.
std::string numberedChannels(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += (n > 1 ? ",{\"number\":" : "{\"number\":") + std::to_string(n) + "}";
    return text;
}

TEST(MobileMeterFrameTest, DecodeLineAppliesEveryAcceptanceRule) {
    // Each refused line is meant to break one rule, so a failure points at that rule. Version 257
    // and kind 256 matter because cutting them down to one byte would give the valid values 1 and
    // 0; the range has to be checked on the full number. Channel numbers must be 1, 2, 3 and so on
    // in order, up to 24, whereas the groups may come in any order as long as no kind repeats.
    const LineCase cases[] = {
        {"empty groups", R"({"version":1,"groups":[]})", true},
        {"example without newline", lineOf(exampleFrame(), 12.75).substr(0, lineOf(exampleFrame(), 12.75).size() - 1),
         true},
        {"at the size limit", validLineOfSize(limit), true},
        {"over the size limit", validLineOfSize(limit + 1), false},
        {"empty line", "", false},
        {"malformed", R"({"version":1,"groups":[})", false},
        {"trailing garbage", R"({"version":1,"groups":[]}x)", false},
        {"not an object", R"([1,2])", false},
        {"missing version", R"({"groups":[]})", false},
        {"null version", R"({"version":null,"groups":[]})", false},
        {"missing groups", R"({"version":1})", false},
        {"missing kind", R"({"version":1,"groups":[{"channels":[{"number":1}]}]})", false},
        {"missing channels", R"({"version":1,"groups":[{"kind":0}]})", false},
        {"missing number", withChannels(R"({"level":-3})"), false},
        {"version as string", R"({"version":"1","groups":[]})", false},
        {"version as fraction", R"({"version":1.5,"groups":[]})", false},
        {"groups as object", R"({"version":1,"groups":{}})", false},
        {"kind as string", R"({"version":1,"groups":[{"kind":"0","channels":[{"number":1}]}]})", false},
        {"number as string", withChannels(R"({"number":"1"})"), false},
        {"level as bool", withChannels(R"({"number":1,"level":true})"), false},
        {"level as other string", withChannels(R"({"number":1,"level":"-Infinity"})"), false},
        {"device name as number", R"({"version":1,"groups":[],"deviceName":3})", false},
        {"stream time as string", R"({"version":1,"groups":[],"streamTime":"1"})", false},
        {"version 2", R"({"version":2,"groups":[]})", false},
        {"version 257", R"({"version":257,"groups":[]})", false},
        {"kind 3", R"({"version":1,"groups":[{"kind":3,"channels":[{"number":1}]}]})", false},
        {"kind -1", R"({"version":1,"groups":[{"kind":-1,"channels":[{"number":1}]}]})", false},
        {"kind 256", R"({"version":1,"groups":[{"kind":256,"channels":[{"number":1}]}]})", false},
        {"stream time zero", R"({"version":1,"groups":[],"streamTime":0})", true},
        {"negative stream time", R"({"version":1,"groups":[],"streamTime":-0.5})", false},
        {"stream time +inf", R"({"version":1,"groups":[],"streamTime":"+inf"})", false},
        {"stream time nan", R"({"version":1,"groups":[],"streamTime":"nan"})", false},
        {"stream time overflowing", R"({"version":1,"groups":[],"streamTime":1e999})", false},
        {"two groups of kind 0",
         R"({"version":1,"groups":[{"kind":0,"channels":[{"number":1}]},{"kind":0,"channels":[{"number":1}]}]})",
         false},
        {"three distinct kinds",
         R"({"version":1,"groups":[{"kind":2,"channels":[{"number":1}]},{"kind":0,"channels":[{"number":1}]},)"
         R"({"kind":1,"channels":[{"number":1}]}]})",
         true},
        {"empty group", withChannels(""), false},
        {"24 channels", withChannels(numberedChannels(24)), true},
        {"25 channels", withChannels(numberedChannels(25)), false},
        {"numbering gap", withChannels(R"({"number":1},{"number":3})"), false},
        {"numbering out of order", withChannels(R"({"number":2},{"number":1})"), false},
        {"numbering from 0", withChannels(R"({"number":0})"), false},
        {"level +inf", withChannels(R"({"number":1,"level":"+inf"})"), false},
        {"level nan", withChannels(R"({"number":1,"level":"nan"})"), false},
        {"peak +inf", withChannels(R"({"number":1,"peak":"+inf"})"), false},
        {"fader nan", withChannels(R"({"number":1,"fader":"nan"})"), false},
        {"level -inf", withChannels(R"({"number":1,"level":"-inf","peak":"-inf","fader":"-inf"})"), true},
        {"invalid UTF-8 in a string", "{\"version\":1,\"groups\":[],\"deviceName\":\"\xFF\"}", false},
    };
    for (const LineCase& c : cases) {
        // The case name is printed on failure, since the loop gives the same source position for
        // the whole table.
        EXPECT_EQ(MobileMeterFrame::decodeLine(c.line).has_value(), c.accepted) << c.name;
    }
}

TEST(MobileMeterFrameTest, WithoutReadingsKeepsKindAndNumbersOnly) {
    const MobileMeterGroup group = exampleFrame().groups[0].withoutReadings();
    // The extra parentheses keep the preprocessor from splitting the braced value into several
    // macro arguments at its commas.
    EXPECT_EQ(group, (MobileMeterGroup{MobileMeterKind::input,
                                       {MobileMeterChannel{1, std::nullopt, std::nullopt, std::nullopt},
                                        MobileMeterChannel{2, std::nullopt, std::nullopt, std::nullopt}}}));
}

TEST(MobileMeterFrameTest, EqualityComparesDoublesNumerically) {
    const MobileMeterChannel withNaN{1, std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt};
    // NaN differs from itself, so a channel or frame holding one does not equal its own copy.
    // Tests that compare whole frames therefore have to avoid NaN.
    EXPECT_NE(withNaN, withNaN);
    EXPECT_EQ((MobileMeterChannel{1, 0.0, std::nullopt, std::nullopt}),
              (MobileMeterChannel{1, -0.0, std::nullopt, std::nullopt}));
    // An absent level is not the same as a level of 0.
    EXPECT_NE((MobileMeterChannel{1, 0.0, std::nullopt, std::nullopt}),
              (MobileMeterChannel{1, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(MobileMeterKindTest, RawValuesAndChannelGroups) {
    EXPECT_EQ(mobile_meter_kind::fromRawValue(0), MobileMeterKind::input);
    EXPECT_EQ(mobile_meter_kind::fromRawValue(1), MobileMeterKind::playback);
    EXPECT_EQ(mobile_meter_kind::fromRawValue(2), MobileMeterKind::output);
    EXPECT_EQ(mobile_meter_kind::fromRawValue(3), std::nullopt);
    // 255 is refused like 3, so a raw value outside 0 to 2 does not wrap round to a kind.
    EXPECT_EQ(mobile_meter_kind::fromRawValue(255), std::nullopt);
    // The raw value is also the position in allCases, and channel_group::allCases has to keep the
    // same order. Reordering either list would change the number sent for a kind.
    for (std::size_t i = 0; i < mobile_meter_kind::allCases.size(); ++i) {
        EXPECT_EQ(mobile_meter_kind::rawValue(mobile_meter_kind::allCases[i]), i);
        EXPECT_EQ(mobile_meter_kind::channelGroup(mobile_meter_kind::allCases[i]), channel_group::allCases[i]);
        EXPECT_EQ(mobile_meter_kind::fromChannelGroup(channel_group::allCases[i]), mobile_meter_kind::allCases[i]);
    }
}

// The groups follow the order of the visible list, here output before playback. Channel index 0
// becomes number 1, and an index without a reading still gets an entry with absent values, so the
// numbering has no gaps.
TEST(MobileMeterFrameTest, FromReadingsNumbersChannelsAndTakesTheirValues) {
    ReadingsMap readings;
    // The fourth value of a reading, 3.0 here, has no place in a frame's channel and is dropped.
    readings[ChannelGroup::output][0] = MeterReading{-10.0, -4.0, 0.0, 3.0};
    readings[ChannelGroup::output][2] = MeterReading{-inf, std::nullopt, -7.5, 0};
    readings[ChannelGroup::output][5] = MeterReading{-1.0, -1.0, -1.0, 0};  // beyond the shown count
    readings[ChannelGroup::input][0] = MeterReading{-2.0, -2.0, -2.0, 0};   // group not visible
    const MobileMeterFrame frame = MobileMeterFrame::fromReadings(
        {{ChannelGroup::output, 3}, {ChannelGroup::playback, 1}}, readings, std::string("UFX II"));
    EXPECT_EQ(frame,
              MobileMeterFrame({MobileMeterGroup{MobileMeterKind::output,
                                                 {MobileMeterChannel{1, -10.0, -4.0, 0.0},
                                                  MobileMeterChannel{2, std::nullopt, std::nullopt, std::nullopt},
                                                  MobileMeterChannel{3, -inf, std::nullopt, -7.5}}},
                                MobileMeterGroup{MobileMeterKind::playback,
                                                 {MobileMeterChannel{1, std::nullopt, std::nullopt, std::nullopt}}}},
                               std::string("UFX II")));
    EXPECT_EQ(frame.version, 1);
    EXPECT_FALSE(frame.streamTime.has_value());
    // With no visible groups the stored readings are ignored and the result equals a default
    // frame.
    EXPECT_EQ(MobileMeterFrame::fromReadings({}, readings, std::nullopt), MobileMeterFrame());
}

// takeLatest

std::string exampleLine(double streamTime) { return lineOf(exampleFrame(), streamTime); }

// The frame expected after decoding exampleLine(streamTime), whose time is read back into the
// frame.
MobileMeterFrame exampleAt(double streamTime) {
    MobileMeterFrame frame = exampleFrame();
    frame.streamTime = streamTime;
    return frame;
}

TEST(MobileMeterFrameTakeLatestTest, TwoLinesAndAHalfGiveTheSecondAndKeepTheHalf) {
    const std::string third = exampleLine(3);
    const std::string half = third.substr(0, third.size() / 2);
    std::string buffer = exampleLine(1) + exampleLine(2) + half;
    const auto latest = MobileMeterFrame::takeLatest(buffer);
    EXPECT_FALSE(latest.error.has_value());
    // The first line is complete and valid too, but it is superseded by the second and is consumed
    // without being returned.
    EXPECT_EQ(latest.frame, exampleAt(2));
    EXPECT_EQ(buffer, half);

    // The half left in the buffer is completed in place, as happens when a line arrives in two
    // pieces.
    buffer += third.substr(half.size());
    EXPECT_EQ(MobileMeterFrame::takeLatest(buffer).frame, exampleAt(3));
    EXPECT_TRUE(buffer.empty());
}

TEST(MobileMeterFrameTakeLatestTest, RefusedNewestLinesFallBackToAnOlderOne) {
    // Going back from the end, the blank line and the version 2 line are refused, and the frame at
    // time 2 is the first acceptable one. All complete lines are still consumed.
    std::string buffer = exampleLine(1) + exampleLine(2) + R"({"version":2,"groups":[]})" + "\n\n";
    const auto latest = MobileMeterFrame::takeLatest(buffer);
    EXPECT_EQ(latest.frame, exampleAt(2));
    EXPECT_FALSE(latest.isOversized());
    EXPECT_TRUE(buffer.empty());
}

TEST(MobileMeterFrameTakeLatestTest, NoAcceptableLineConsumesTheCompleteLines) {
    std::string buffer = "garbage\n\n{\"version\":1}\n{\"vers";
    const auto latest = MobileMeterFrame::takeLatest(buffer);
    EXPECT_FALSE(latest.frame.has_value());
    // Lines that fail to decode are not an error. They are removed, so they are not examined again
    // on the next call.
    EXPECT_FALSE(latest.error.has_value());
    EXPECT_EQ(buffer, "{\"vers");
}

TEST(MobileMeterFrameTakeLatestTest, IncompleteLineUpToTheLimitWaits) {
    // With exactly `limit` bytes and no line feed the line may still end in time, so it stays
    // buffered. One more byte makes it oversized whatever follows.
    std::string buffer(limit, 'a');
    auto latest = MobileMeterFrame::takeLatest(buffer);
    EXPECT_FALSE(latest.frame.has_value());
    EXPECT_FALSE(latest.error.has_value());
    EXPECT_EQ(buffer.size(), limit);

    buffer.push_back('a');
    latest = MobileMeterFrame::takeLatest(buffer);
    EXPECT_TRUE(latest.isOversized());
    EXPECT_FALSE(latest.frame.has_value());
    // The oversized buffer is handed back untouched, so what happens to it is left to the caller.
    EXPECT_EQ(buffer, std::string(limit + 1, 'a'));

    std::string empty;
    EXPECT_FALSE(MobileMeterFrame::takeLatest(empty).frame.has_value());
}

// One oversized line anywhere, finished or not, outweighs valid lines before or after it. The
// lengths of older lines therefore have to be checked even when the newest line decodes.
TEST(MobileMeterFrameTakeLatestTest, OversizedLinesRaiseWhereverTheyAre) {
    const std::string atLimit = validLineOfSize(limit) + "\n";
    const std::string overLimit = validLineOfSize(limit + 1) + "\n";
    const struct {
        const char* name;
        std::string buffer;
        bool oversized;
    } cases[] = {
        {"line at the limit", atLimit, false},
        {"lines at the limit around short ones", exampleLine(1) + atLimit + exampleLine(2) + atLimit, false},
        {"oversized older line before a valid newest line", overLimit + exampleLine(2), true},
        {"oversized line between valid lines", exampleLine(1) + overLimit + exampleLine(2), true},
        {"oversized newest line", exampleLine(1) + overLimit, true},
        {"oversized incomplete line after a valid line", exampleLine(1) + std::string(limit + 1, 'b'), true},
        {"incomplete line at the limit after a valid line", exampleLine(1) + std::string(limit, 'b'), false},
    };
    for (const auto& c : cases) {
        // takeLatest changes its argument, so it works on a copy and the table entry stays
        // available for the comparison below.
        std::string buffer = c.buffer;
        const auto latest = MobileMeterFrame::takeLatest(buffer);
        EXPECT_EQ(latest.isOversized(), c.oversized) << c.name;
        if (c.oversized) {
            EXPECT_FALSE(latest.frame.has_value()) << c.name;
            EXPECT_EQ(buffer, c.buffer) << c.name;
        } else {
            EXPECT_TRUE(latest.frame.has_value()) << c.name;
            // Whatever remains after a successful call is an unfinished line still within the
            // limit.
            EXPECT_LE(buffer.size(), limit) << c.name;
        }
    }
}

}  // namespace
}  // namespace peakwell
