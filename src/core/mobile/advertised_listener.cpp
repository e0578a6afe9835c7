#include "core/mobile/advertised_listener.hpp"

namespace peakwell {

using State = MobileMeterTransportState;

AdvertisedListener::AdvertisedListener(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser,
                                       std::uint16_t port)
    : loop_(loop), advertiser_(std::move(advertiser)), port_(port) {}

void AdvertisedListener::start() {
    if (cancelled_ || started_) return;
    started_ = true;
    if (!startListening()) return;
    if (advertiser_ && service_) {
        advertisement_ = advertiser_->advertise(ServiceAdvertiser::Service{service_->name, service_->type, port_},
                                                [weak = weak_from_this()](const ServiceAdvertiser::Event& event) {
                                                    if (auto self = weak.lock()) self->onAdvertisement(event);
                                                });
    } else {
        deliverState(State{State::Kind::ready, {}});
    }
}

void AdvertisedListener::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    advertisement_.cancel();
    stopListening();
    deliverState(State{State::Kind::cancelled, {}});
}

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
    failed_ = true;
    advertisement_.cancel();
    stopListening();
    deliverState(State::failed(std::move(error)));
}

void AdvertisedListener::onAdvertisement(const ServiceAdvertiser::Event& event) {
    if (cancelled_ || failed_) return;
    if (event.kind == ServiceAdvertiser::Event::Kind::registered) {
        deliverState(State{State::Kind::ready, {}});
    } else {
        fail(event.error);
    }
}

void AdvertisedListener::deliverState(State state) {
    loop_.post([weak = weak_from_this(), state = std::move(state)] {
        auto self = weak.lock();
        if (!self || (self->cancelled_ && state.kind != State::Kind::cancelled)) return;
        if (auto handler = self->stateHandler_) handler(state);
    });
}

}  // namespace peakwell
