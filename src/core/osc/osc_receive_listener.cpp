/*
 * Puts the real UDP listener behind the interface the receive monitor uses, handing start, stop
 * and fader requests straight through to the listener it shares.
 */
#include "core/osc/osc_receive_listener.hpp"

#include <utility>

namespace peakwell {

namespace {

class UDPReceiveListener final : public OSCReceiveListener {
public:
    explicit UDPReceiveListener(std::shared_ptr<OSCUDPListener> listener) : listener_(std::move(listener)) {}

    void start(std::uint16_t port, std::string totalMixHost, OSCUDPListener::DatagramHandler onDatagram,
               OSCUDPListener::StateHandler onState) override {
        listener_->start(port, std::move(totalMixHost), std::move(onDatagram), std::move(onState));
    }
    void stop() override { listener_->stop(); }
    void requestFaderSnapshot(const OSCFaderRequest& request, std::uint16_t totalMixPort) override {
        listener_->requestFaderSnapshot(request, totalMixPort);
    }

private:
    std::shared_ptr<OSCUDPListener> listener_;
};

}  // namespace

std::shared_ptr<OSCReceiveListener> OSCReceiveListener::makeUDP(std::shared_ptr<OSCUDPListener> listener) {
    // A null argument, the header's default, gets a new listener. One passed in stays shared with
    // its caller, so stop() on the adapter stops it for both.
    if (!listener) listener = OSCUDPListener::create();
    return std::make_shared<UDPReceiveListener>(std::move(listener));
}

}  // namespace peakwell
