/*
 * Pins the text that SharingStatus builds from its switch, ports and advertisement results. When
 * sharing is off, or no page is served yet, that is all it says. Otherwise the address and port
 * come first, followed by a failed advertisement or a port other than the preferred one.
 */
#include "core/shell/sharing_status.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

using Kind = MobileMeterAdvertisement::Kind;

TEST(SharingStatus, SaysWhereThePageIsAndWhatKeepsItFromBeingFound) {
    const MobileMeterAdvertisement advertised{Kind::advertised, "Peakwell"};
    const MobileMeterAdvertisement missing{Kind::notAdvertised, "avahi-daemon is not running"};
    // The companion port is set in each status made here, so whether it appears in the text
    // depends on the companion advertisement alone.
    const auto status = [](std::optional<std::uint16_t> pagePort, std::optional<MobileMeterAdvertisement> page,
                           std::optional<MobileMeterAdvertisement> companions) {
        SharingStatus result;
        result.enabled = true;
        result.address = "192.0.2.4";
        result.pagePort = pagePort;
        result.preferredPagePort = 29300;
        result.companionPort = 41234;
        result.pageAdvertisement = std::move(page);
        result.companionAdvertisement = std::move(companions);
        return result;
    };
    // An advertisement without a value adds nothing to the text; only a failed one does. When both
    // fail for the same reason, the reason appears once.
    const struct {
        SharingStatus status;
        std::string text;
    } cases[] = {
        {SharingStatus{}, "sharing is off"},
        {status(29300, advertised, advertised), "sharing on 192.0.2.4:29300"},
        {status(29300, std::nullopt, std::nullopt), "sharing on 192.0.2.4:29300"},
        {status(29300, missing, missing),
         "sharing on 192.0.2.4:29300; not advertised: avahi-daemon is not running; companions on port 41234"},
        {status(29300, advertised, missing),
         "sharing on 192.0.2.4:29300; not advertised: avahi-daemon is not running; companions on port 41234"},
        {status(41000, advertised, advertised),
         "sharing on 192.0.2.4:41000 (the page is on another port this time: 29300 is taken)"},
        {status(std::nullopt, std::nullopt, advertised), "sharing on; the page is not served yet"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.status.text(), c.text);
}

}  // namespace
}  // namespace peakwell
