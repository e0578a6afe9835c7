#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/osc/osc_fader_request.hpp"
#include "core/osc/osc_udp_listener.hpp"

namespace peakwell {

// What the receive monitor needs of its UDP listener: start on a port for a
// mixer host with the capture's two callbacks, stop, and send fader
// requests. The program uses the real socket (makeUDP); tests put a listener
// of their own behind it to drive the monitor in virtual time.
class OSCReceiveListener {
public:
    virtual ~OSCReceiveListener() = default;

    virtual void start(std::uint16_t port, std::string totalMixHost, OSCUDPListener::DatagramHandler onDatagram,
                       OSCUDPListener::StateHandler onState) = 0;
    virtual void stop() = 0;
    virtual void requestFaderSnapshot(const OSCFaderRequest& request, std::uint16_t totalMixPort) = 0;

    // The program's UDP listener behind this interface.
    static std::shared_ptr<OSCReceiveListener> makeUDP(std::shared_ptr<OSCUDPListener> listener = nullptr);
};

}  // namespace peakwell
