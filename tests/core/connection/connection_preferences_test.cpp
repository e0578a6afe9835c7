/*
 * Checks the stored connection preferences and the two parsers that read what a user types for
 * them. The first test fixes the defaults and the comparison; the other two run tables of text
 * through the settings controller's parsers, where no value means the text was refused.
 */
#include "core/osc/connection_preferences.hpp"

#include <gtest/gtest.h>

#include "core/connection/connection_settings_controller.hpp"

namespace peakwell {
namespace {

using Controller = ConnectionSettingsController;

TEST(ConnectionPreferences, DefaultsAndEquality) {
    // Ports start out unset, not at their default numbers; 9001 and 7001 are separate constants,
    // so "not chosen" can be told from "chosen, same as the default".
    const ConnectionPreferences empty;
    EXPECT_EQ(empty.listenPort, std::nullopt);
    EXPECT_EQ(empty.sendPort, std::nullopt);
    EXPECT_EQ(empty.faderSubmix, 0);
    EXPECT_EQ(empty.totalMixHost, "127.0.0.1");
    EXPECT_EQ(ConnectionPreferences::defaultListenPort, 9001);
    EXPECT_EQ(ConnectionPreferences::defaultSendPort, 7001);

    const ConnectionPreferences full{9001, 7001, 3, "192.168.1.20"};
    EXPECT_EQ(full, (ConnectionPreferences{9001, 7001, 3, "192.168.1.20"}));
    // Each inequality changes a single field of `full`, so a field left out of the comparison is
    // found.
    EXPECT_NE(full, (ConnectionPreferences{9001, std::nullopt, 3, "192.168.1.20"}));
    EXPECT_NE(full, (ConnectionPreferences{9002, 7001, 3, "192.168.1.20"}));
    EXPECT_NE(full, (ConnectionPreferences{9001, 7001, 4, "192.168.1.20"}));
    // Hosts compare as exact text.
    EXPECT_NE(full, (ConnectionPreferences{9001, 7001, 3, " 192.168.1.20"}));
    EXPECT_EQ((ConnectionPreferences{std::nullopt, std::nullopt, 0, "127.0.0.1"}), empty);
}

TEST(ConnectionPreferences, ParsePort) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> expected;
    };
    // Surrounding white space is trimmed, including the no-break space (U+00A0) and the
    // ideographic space (U+3000), but not inside the number. One plus sign and leading zeros are
    // accepted; the value must lie between 1 and 65535.
    const Case cases[] = {
        {" 9001\n", 9001},       {"\t9001\r\n", 9001},     {"\u00A09001\u3000", 9001},
        {"+9001", 9001},         {"09001", 9001},          {"1", 1},
        {"65535", 65535},        {"0", std::nullopt},      {"-0", std::nullopt},
        {"-1", std::nullopt},    {"65536", std::nullopt},  {"99999999999999999999", std::nullopt},
        {"9 001", std::nullopt}, {"9001a", std::nullopt},  {"0x10", std::nullopt},
        {"+", std::nullopt},     {"++9001", std::nullopt}, {"+ 9001", std::nullopt},
        {"", std::nullopt},      {" \n", std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Controller::parsePort(test.text), test.expected) << "[" << test.text << "]";
    }
}

TEST(ConnectionPreferences, ParseFaderSubmix) {
    struct Case {
        const char* text;
        std::optional<long> expected;
    };
    // Users count from 1 and the program from 0, so "1" to "24" give 0 to 23. The last three rows
    // lie at or just past the ends of a signed 64-bit number; subtracting 1 from the lowest would
    // overflow, so the range has to be checked before the subtraction.
    const Case cases[] = {
        {"1", 0},
        {"24", 23},
        {"+24", 23},
        {"025", std::nullopt},
        {"25", std::nullopt},
        {"0", std::nullopt},
        {" 3 ", 2},
        {"\n3\n", 2},
        {"-3", std::nullopt},
        {"-0", std::nullopt},
        {"x", std::nullopt},
        {"3x", std::nullopt},
        {"", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::nullopt},
    };
    for (const auto& test : cases) {
        // The brackets make spaces and line breaks around the text visible when a row fails.
        EXPECT_EQ(Controller::parseFaderSubmix(test.text), test.expected) << "[" << test.text << "]";
    }
}

}  // namespace
}  // namespace peakwell
