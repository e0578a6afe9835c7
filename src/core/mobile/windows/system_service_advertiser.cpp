/*
 * Offers no advertiser on this system: callers get a null pointer.
 */
#include "core/mobile/system_service_advertiser.hpp"

namespace peakwell {

std::shared_ptr<ServiceAdvertiser> systemServiceAdvertiser(MainLoop&) { return nullptr; }

}  // namespace peakwell
