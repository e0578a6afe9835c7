/*
 * Checks how a taken service name becomes the next one to try: a trailing " #n" is counted up,
 * otherwise " #2" is appended, and the result stays within the 63 bytes of a DNS label.
 */
#include "core/mobile/dns_sd/alternative_service_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace peakwell {
namespace {

TEST(AlternativeServiceNameTest, CountsUpFromTwoWithinOneLabel) {
    // With " #2" this makes 64 bytes, so one letter has to go: 60 + 3 = 63.
    const std::string sixtyOne(61, 'a');
    // 59 bytes, then a two-byte letter: " #2" does not fit after it.
    const std::string accented = std::string(59, 'a') + "\xC3\xA9";
    // For the accented name, cutting one byte would split its last letter, so both bytes go: 59 +
    // 3 = 62.
    const struct {
        std::string name;
        std::string alternative;
    } cases[] = {
        {"Peakwell", "Peakwell #2"},
        {"Peakwell #2", "Peakwell #3"},
        {"Peakwell #9", "Peakwell #10"},
        {"Studio #1 #41", "Studio #1 #42"},
        {"Peakwell #", "Peakwell # #2"},
        {"Peakwell #x", "Peakwell #x #2"},
        {"Peakwell #02", "Peakwell #02 #2"},
        {sixtyOne, std::string(60, 'a') + " #2"},
        {accented, std::string(59, 'a') + " #2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alternativeServiceName(c.name), c.alternative) << c.name;
        EXPECT_LE(alternativeServiceName(c.name).size(), 63u) << c.name;
    }
}

}  // namespace
}  // namespace peakwell
