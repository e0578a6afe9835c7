#pragma once

#include <memory>

#include "core/mobile/service_advertiser.hpp"

namespace peakwell {

// Advertises through `preferred`, and through `fallback` once the preferred
// way has failed for an advertisement: on Windows, Bonjour where it is
// installed, and Windows' own functions where Bonjour's service is stopped
// or stops later. The fallback is tried once per advertisement; its own
// failure is final and names both reasons.
class FallbackServiceAdvertiser final : public ServiceAdvertiser {
public:
    FallbackServiceAdvertiser(std::shared_ptr<ServiceAdvertiser> preferred, std::shared_ptr<ServiceAdvertiser> fallback)
        : preferred_(std::move(preferred)), fallback_(std::move(fallback)) {}

    Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) override;

private:
    std::shared_ptr<ServiceAdvertiser> preferred_;
    std::shared_ptr<ServiceAdvertiser> fallback_;
};

}  // namespace peakwell
