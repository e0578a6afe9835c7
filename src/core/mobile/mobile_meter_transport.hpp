#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/mobile_frame/mobile_meter_protocol.hpp"

namespace peakwell {

// The network seam of the mobile meter host: a listener that accepts peer
// connections and advertises itself, and the connections it hands out.
// Every handler and completion is delivered on the main loop, never from
// inside the call that caused it, so handlers may call back into the objects
// freely. After cancel() an object delivers nothing but its `cancelled` state.

// One line as it goes to the peers; encoded once and shared by all of them.
using MobileMeterLine = std::shared_ptr<const std::string>;

// How the listener presents itself to the local network.
struct MobileMeterService {
    std::string name;
    std::string type;
};

// The life of a listener or a connection.
struct MobileMeterTransportState {
    enum class Kind { setup, waiting, ready, failed, cancelled };
    Kind kind = Kind::setup;
    // A readable description of the failure, for `failed`.
    std::string error;

    static MobileMeterTransportState failed(std::string error) { return {Kind::failed, std::move(error)}; }
};

// What the local network is told about a listener: advertised under a name,
// or not advertised (for now) for a reason. A listener serves by address
// either way.
struct MobileMeterAdvertisement {
    enum class Kind { advertised, notAdvertised };
    Kind kind = Kind::advertised;
    // The name advertised under, or why the listener is not advertised
    // ("avahi-daemon is not running").
    std::string detail;

    bool operator==(const MobileMeterAdvertisement&) const = default;
};

// One accepted peer connection.
class MobileMeterConnection {
public:
    virtual ~MobileMeterConnection() = default;

    using StateHandler = std::function<void(const MobileMeterTransportState&)>;
    // Success, or a description of the error.
    using SendCompletion = std::function<void(std::optional<std::string> error)>;

    virtual void setStateHandler(StateHandler handler) = 0;
    // Begins delivering states; an accepted connection becomes ready soon after.
    virtual void start() = 0;
    // Sends the whole line. The completion reports success once every byte
    // has been handed to the network stack, or the error that stopped it.
    // One send at a time.
    virtual void send(MobileMeterLine line, SendCompletion completion) = 0;
    // Waits for one byte from the peer; the completion runs once, on data,
    // end of stream or an error alike.
    virtual void receiveOneByte(std::function<void()> completion) = 0;
    // Closes the connection at once.
    virtual void cancel() = 0;
    // Where the peer is, for diagnostics ("127.0.0.1:50123").
    virtual std::string remoteEndpoint() const = 0;
};

// A listener on a port the system chooses.
class MobileMeterListener {
public:
    virtual ~MobileMeterListener() = default;

    using StateHandler = std::function<void(const MobileMeterTransportState&)>;
    using ConnectionHandler = std::function<void(std::shared_ptr<MobileMeterConnection>)>;
    using AdvertisementHandler = std::function<void(const MobileMeterAdvertisement&)>;

    // The service the listener advertises once started.
    virtual void setService(MobileMeterService service) = 0;
    virtual void setNewConnectionHandler(ConnectionHandler handler) = 0;
    virtual void setStateHandler(StateHandler handler) = 0;
    // Told each time the advertisement changes (never while nothing is
    // advertised with).
    virtual void setAdvertisementHandler(AdvertisementHandler handler) = 0;
    // Starts accepting and advertising. The listener becomes ready once it
    // accepts connections and fails only when it cannot accept any more;
    // whether it is advertised is told apart, and failing to advertise never
    // stops it.
    virtual void start() = 0;
    // Stops accepting and advertising and closes the socket at once.
    virtual void cancel() = 0;
    // The port it listens on.
    virtual std::optional<std::uint16_t> port() const = 0;
};

// Makes listeners.
class MobileMeterTransport {
public:
    virtual ~MobileMeterTransport() = default;

    // A new, not yet started listener, or a description of why none could be
    // made.
    using ListenerResult = std::variant<std::shared_ptr<MobileMeterListener>, std::string>;
    virtual ListenerResult makeListener() = 0;

    // The DNS-SD service type its listeners are advertised under.
    virtual std::string serviceType() const { return MobileMeterProtocol::serviceType; }
};

}  // namespace peakwell
