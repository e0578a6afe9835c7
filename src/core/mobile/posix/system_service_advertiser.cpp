/*
 * Supplies the Avahi advertiser here, a new one on the given loop per call.
 */
#include "core/mobile/system_service_advertiser.hpp"

#include "core/mobile/avahi_service_advertiser.hpp"

namespace peakwell {

std::shared_ptr<ServiceAdvertiser> systemServiceAdvertiser(MainLoop& loop) {
    return std::make_shared<AvahiServiceAdvertiser>(loop);
}

}  // namespace peakwell
