/*
 * Drives a listener from start() through listening, advertising and retrying until cancel() or
 * fail() ends it. Advertiser events arrive in onAdvertisement(), which turns them into notices for
 * the host and, after a failed advertisement, sets a timer that leads back to advertise(). The
 * flags are checked when an event arrives and again when a posted notice runs, so something queued
 * earlier can still be dropped.
 */
#include "core/mobile/advertised_listener.hpp"

#include <algorithm>

namespace peakwell {

using State = MobileMeterTransportState;
using Advertisement = MobileMeterAdvertisement;

AdvertisedListener::AdvertisedListener(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser,
                                       std::uint16_t port)
    : loop_(loop), advertiser_(std::move(advertiser)), port_(port) {}

void AdvertisedListener::start() {
    if (cancelled_ || started_) return;
    started_ = true;
    if (!startListening()) return;
    // Reachable by address from now on, advertised or not.
    deliverState(State{State::Kind::ready, {}});
    advertise();
}

void AdvertisedListener::advertise() {
    // Reached from start() and from the retry timer. Without a service this returns silently and
    // sets no retry, so setService() has to come before start().
    if (!advertiser_ || !service_ || cancelled_ || failed_) return;
    advertisement_ = advertiser_->advertise(ServiceAdvertiser::Service{service_->name, service_->type, port_},
                                            [weak = weak_from_this()](const ServiceAdvertiser::Event& event) {
                                                if (auto self = weak.lock()) self->onAdvertisement(event);
                                            });
}

void AdvertisedListener::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    advertisement_.cancel();
    advertiseRetry_.cancel();
    stopListening();
    deliverState(State{State::Kind::cancelled, {}});
}

// The number given at construction is returned before start() and after a failure too; only
// cancel() takes it away.
std::optional<std::uint16_t> AdvertisedListener::port() const {
    if (cancelled_) return std::nullopt;
    return port_;
}

void AdvertisedListener::handOver(const std::shared_ptr<MobileMeterConnection>& connection) {
    if (auto handler = connectionHandler_) {
        handler(connection);
    } else {
        connection->cancel();
    }
}

void AdvertisedListener::fail(std::string error) {
    if (failed_) return;
    // Set before anything is stopped, so a second fail() from inside stopListening() does nothing.
    failed_ = true;
    advertisement_.cancel();
    advertiseRetry_.cancel();
    stopListening();
    deliverState(State::failed(std::move(error)));
}

void AdvertisedListener::onAdvertisement(const ServiceAdvertiser::Event& event) {
    if (cancelled_ || failed_) return;
    switch (event.kind) {
        case ServiceAdvertiser::Event::Kind::registered:
            // A success resets the delay, so the next failure waits 1 second again.
            advertiseRetrySeconds_ = firstAdvertiseRetrySeconds;
            deliverAdvertisement(Advertisement{Advertisement::Kind::advertised, event.name});
            break;
        case ServiceAdvertiser::Event::Kind::waiting:
            deliverAdvertisement(Advertisement{Advertisement::Kind::notAdvertised, event.error});
            break;
        case ServiceAdvertiser::Event::Kind::failed: {
            // The advertiser gave up on this one; the listener goes on and
            // asks again later.
            advertisement_.cancel();
            deliverAdvertisement(Advertisement{Advertisement::Kind::notAdvertised, event.error});
            // This wait uses the current delay and stores its double for the next one: 1 stores 2,
            // 4 stores 8, and 8 stores min(16, 8) = 8.
            const int delay = advertiseRetrySeconds_;
            advertiseRetrySeconds_ = std::min(2 * delay, longestAdvertiseRetrySeconds);
            advertiseRetry_ = loop_.runAfter(delay, [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->advertise();
            });
            break;
        }
    }
}

void AdvertisedListener::deliverState(State state) {
    loop_.post([weak = weak_from_this(), state = std::move(state)] {
        auto self = weak.lock();
        // failed_ is not tested here, or the failure report itself would be dropped.
        if (!self || (self->cancelled_ && state.kind != State::Kind::cancelled)) return;
        if (auto handler = self->stateHandler_) handler(state);
    });
}

void AdvertisedListener::deliverAdvertisement(Advertisement advertisement) {
    loop_.post([weak = weak_from_this(), advertisement = std::move(advertisement)] {
        auto self = weak.lock();
        // Unlike states, notices still queued when fail() runs are dropped.
        if (!self || self->cancelled_ || self->failed_) return;
        if (auto handler = self->advertisementHandler_) handler(advertisement);
    });
}

}  // namespace peakwell
