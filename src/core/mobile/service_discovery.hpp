#pragma once

#include <memory>

#include "core/mobile/service_advertiser.hpp"
#include "core/mobile/service_browser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// The local network's DNS-SD service as this build of the program reaches it:
// Avahi's client library, the dns_sd.h API (linked, or Bonjour's library
// loaded when the program starts) or Windows' own DNS-SD functions. Where
// none is there, advertising and browsing fail with a reason, and a server
// stays reachable by its address.
std::shared_ptr<ServiceAdvertiser> makeServiceAdvertiser(MainLoop& loop);
std::shared_ptr<ServiceBrowser> makeServiceBrowser(MainLoop& loop);

}  // namespace peakwell
