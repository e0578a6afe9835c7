#pragma once

#include <memory>

#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// The advertiser this system offers: Avahi's on Linux. Nothing where the
// system has none the program can use yet; its servers then run unadvertised
// and are reached by address.
std::shared_ptr<ServiceAdvertiser> systemServiceAdvertiser(MainLoop& loop);

}  // namespace peakwell
