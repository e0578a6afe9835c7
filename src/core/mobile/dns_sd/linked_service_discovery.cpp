// DNS-SD through the dns_sd.h API linked into the program: macOS's own
// service, or Avahi's compatibility library on Linux.

#include "core/mobile/dns_sd/dns_sd_service_advertiser.hpp"
#include "core/mobile/dns_sd/dns_sd_service_browser.hpp"
#include "core/mobile/service_discovery.hpp"

namespace peakwell {

std::shared_ptr<ServiceAdvertiser> makeServiceAdvertiser(MainLoop& loop) {
    return std::make_shared<DnsSdServiceAdvertiser>(loop, linkedDnsSdFunctions());
}

std::shared_ptr<ServiceBrowser> makeServiceBrowser(MainLoop& loop) {
    return std::make_shared<DnsSdServiceBrowser>(loop, linkedDnsSdFunctions());
}

}  // namespace peakwell
