/*
 * Checks which port the meter page gets and the addresses that are shown for it. A port kept in
 * the settings wins if a browser would open it, and otherwise the user's default port is taken.
 * The address list then carries that port, but stays empty until sharing is switched on.
 */
#include "core/web/web_viewer_address.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

TEST(WebViewerAddress, UsesOnlyPortsABrowserOpens) {
    // Held in 64 bits so that values out of range stay so: cut to 16 bits, 65536 would become 0
    // and -29300 would become 36236.
    const struct {
        std::int64_t port;
        bool usable;
    } cases[] = {
        {0, false},     {80, false},     {1023, false},  {1024, true},  {6000, false}, {6665, false},
        {6697, false},  {8080, true},    {10080, false}, {10081, true}, {29300, true}, {65535, true},
        {65536, false}, {-29300, false}, {5060, false},  {4190, false}, {6679, false}, {6680, true},
    };
    for (const auto& c : cases) EXPECT_EQ(WebViewerAddress::isUsablePort(c.port), c.usable) << c.port;
}

TEST(WebViewerAddress, EachUserHasADefaultPortAndAKeptUsablePortWins) {
    // The values fit 29300 plus the last two digits of the user number, so 1042 gives 29342 and
    // users 0 and 1000 share a port.
    EXPECT_EQ(WebViewerAddress::defaultPort(0), 29300);
    EXPECT_EQ(WebViewerAddress::defaultPort(1000), 29300);
    EXPECT_EQ(WebViewerAddress::defaultPort(1001), 29301);
    EXPECT_EQ(WebViewerAddress::defaultPort(1099), 29399);

    SettingsStore settings;
    EXPECT_EQ(WebViewerAddress::preferredPort(settings, 1042), 29342);
    settings.setInteger("webViewerPort", 41234);
    EXPECT_EQ(WebViewerAddress::preferredPort(settings, 1042), 41234);
    settings.setInteger("webViewerPort", 6667);  // refused by browsers
    EXPECT_EQ(WebViewerAddress::preferredPort(settings, 1042), 29342);
    // A kept value of the wrong type counts as none.
    settings.setObject("webViewerPort", std::string("high"));
    EXPECT_EQ(WebViewerAddress::preferredPort(settings, 1042), 29342);
}

TEST(WebViewerAddress, NamesTheHostFirstThenEachAddressAndNothingWhileSharingIsOff) {
    EXPECT_EQ(WebViewerAddress::urls("studio", {"192.0.2.4", "198.51.100.7"}, 29300),
              (std::vector<std::string>{"http://studio.local:29300/", "http://192.0.2.4:29300/",
                                        "http://198.51.100.7:29300/"}));
    EXPECT_EQ(WebViewerAddress::urls("", {"192.0.2.4"}, 8080), (std::vector<std::string>{"http://192.0.2.4:8080/"}));

    SettingsStore settings;
    settings.setInteger("webViewerPort", 41234);
    EXPECT_TRUE(WebViewerAddress::urlsWhenSharing(settings, 1000).empty());
    settings.setBool("sharesMobileMeters", true);
    const auto urls = WebViewerAddress::urlsWhenSharing(settings, 1000);
    ASSERT_FALSE(urls.empty());
    // The hosts depend on the computer running the test, so only the seven characters of the
    // ending are compared.
    for (const auto& url : urls) EXPECT_EQ(url.substr(url.size() - 7), ":41234/") << url;
}

}  // namespace
}  // namespace peakwell
