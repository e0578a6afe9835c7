// DNS-SD on Windows: Bonjour's dnssd.dll through the dns_sd.h code where
// Bonjour is installed, falling back to Windows' own registration functions
// when Bonjour's service is stopped; Windows' own alone where Bonjour is
// missing (looking for hosts needs Bonjour); with neither, advertising and
// looking fail with the reason, and servers stay reachable by address.

#include "core/mobile/dns_sd/dns_sd_service_advertiser.hpp"
#include "core/mobile/dns_sd/dns_sd_service_browser.hpp"
#include "core/mobile/fallback_service_advertiser.hpp"
#include "core/mobile/service_discovery.hpp"
#include "core/mobile/unavailable_service_discovery.hpp"
#include "core/mobile/windows/bonjour_dns_sd_functions.hpp"
#include "core/mobile/windows/windows_dns_service_advertiser.hpp"

namespace peakwell {

std::shared_ptr<ServiceAdvertiser> makeServiceAdvertiser(MainLoop& loop) {
    std::shared_ptr<ServiceAdvertiser> windowsOwn;
    if (auto windows = WindowsDnsServiceFunctions::load()) {
        windowsOwn = std::make_shared<WindowsDnsServiceAdvertiser>(loop, *windows);
    }
    if (auto bonjour = loadBonjourDnsSdFunctions()) {
        auto viaBonjour = std::make_shared<DnsSdServiceAdvertiser>(loop, *bonjour);
        if (!windowsOwn) return viaBonjour;
        return std::make_shared<FallbackServiceAdvertiser>(std::move(viaBonjour), std::move(windowsOwn));
    }
    if (windowsOwn) return windowsOwn;
    return std::make_shared<UnavailableServiceAdvertiser>(
        loop, "no DNS-SD service on this computer: neither Bonjour nor Windows' own");
}

std::shared_ptr<ServiceBrowser> makeServiceBrowser(MainLoop& loop) {
    if (auto bonjour = loadBonjourDnsSdFunctions()) return std::make_shared<DnsSdServiceBrowser>(loop, *bonjour);
    return std::make_shared<UnavailableServiceBrowser>(loop, "looking for hosts on Windows needs Bonjour");
}

}  // namespace peakwell
