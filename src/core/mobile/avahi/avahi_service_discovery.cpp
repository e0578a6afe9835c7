// DNS-SD through the Avahi daemon: Linux's own service, reached over D-Bus.

#include "core/mobile/avahi/avahi_service_advertiser.hpp"
#include "core/mobile/avahi/avahi_client_service_browser.hpp"
#include "core/mobile/service_discovery.hpp"

namespace peakwell {

std::shared_ptr<ServiceAdvertiser> makeServiceAdvertiser(MainLoop& loop) {
    return std::make_shared<AvahiServiceAdvertiser>(loop);
}

std::shared_ptr<ServiceBrowser> makeServiceBrowser(MainLoop& loop) {
    return std::make_shared<AvahiClientServiceBrowser>(loop);
}

}  // namespace peakwell
