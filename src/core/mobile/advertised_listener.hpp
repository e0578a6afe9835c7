#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/mobile/mobile_meter_transport.hpp"
#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// The part of a listener that is the same whatever it accepts connections
// with: once started it is ready at once and advertises itself (when it has
// an advertiser and a service); it fails once, when it cannot listen, and
// after cancel() it reports nothing but `cancelled`. States and
// advertisement changes go out on a later turn of the loop, never from
// inside the call that caused them.
//
// Advertising never stops the listener: while the advertiser waits (no
// daemon yet) the listener says why it is not advertised; when the
// advertiser gives up, the listener asks it again after 1, 2, 4, 8, 8 ...
// seconds.
//
// A transport's listener derives from it and says how it starts and stops
// taking connections. Like every listener it lives in a shared_ptr.
class AdvertisedListener : public MobileMeterListener, public std::enable_shared_from_this<AdvertisedListener> {
public:
    void setService(MobileMeterService service) final { service_ = std::move(service); }
    void setNewConnectionHandler(ConnectionHandler handler) final { connectionHandler_ = std::move(handler); }
    void setStateHandler(StateHandler handler) final { stateHandler_ = std::move(handler); }
    void setAdvertisementHandler(AdvertisementHandler handler) final { advertisementHandler_ = std::move(handler); }
    void start() final;
    void cancel() final;
    std::optional<std::uint16_t> port() const final;

    static constexpr int firstAdvertiseRetrySeconds = 1;
    static constexpr int longestAdvertiseRetrySeconds = 8;

protected:
    AdvertisedListener(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser, std::uint16_t port);

    // Begins taking connections; false when it cannot, after calling fail().
    virtual bool startListening() = 0;
    // Stops taking connections, on failure or cancel; may come more than once.
    virtual void stopListening() = 0;

    // Gives a newly accepted connection to the host, which starts it or turns
    // it away; with nobody to take it, it is cancelled.
    void handOver(const std::shared_ptr<MobileMeterConnection>& connection);
    // Stops listening and advertising and reports the failure, once.
    void fail(std::string error);

    bool isCancelled() const { return cancelled_; }
    MainLoop& loop() const { return loop_; }

private:
    void advertise();
    void onAdvertisement(const ServiceAdvertiser::Event& event);
    void deliverState(MobileMeterTransportState state);
    void deliverAdvertisement(MobileMeterAdvertisement advertisement);

    MainLoop& loop_;
    std::shared_ptr<ServiceAdvertiser> advertiser_;
    std::uint16_t port_;
    std::optional<MobileMeterService> service_;
    ConnectionHandler connectionHandler_;
    StateHandler stateHandler_;
    AdvertisementHandler advertisementHandler_;
    Cancellable advertisement_;
    Cancellable advertiseRetry_;
    int advertiseRetrySeconds_ = firstAdvertiseRetrySeconds;
    bool started_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
};

}  // namespace peakwell
