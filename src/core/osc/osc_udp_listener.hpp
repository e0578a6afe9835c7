#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/osc/connection_preferences.hpp"
#include "core/platform/native_socket.hpp"

namespace peakwell {

class SerialQueue;
struct OSCFaderRequest;

// The program's single UDP socket: bound to the receive port the mixer sends
// its Global OSC output to, it hands every datagram from the configured mixer
// host to its owner as raw bytes, and it sends the owner's fader requests to
// the mixer's incoming port, so requests leave from the receive port.
//
// All socket work happens on the listener's own serial queue (one thread).
// start(), stop() and requestFaderSnapshot() may be called from any thread;
// they only submit work. A new start() closes the running socket before the
// new one is bound. Failures are reported as a State carrying a ready-to-show
// message.
//
// Always owned by a std::shared_ptr (use create()): the queue's handlers refer
// back to the listener weakly, so a released listener is never revived by a
// late event. Releasing it closes the socket and joins the queue's thread.
class OSCUDPListener : public std::enable_shared_from_this<OSCUDPListener> {
public:
    // The mixer host used when none is given: the connection preferences' default.
    static constexpr const char* defaultHost = ConnectionPreferences::defaultHost;
    // The identifier the queue label is built from ("peakwell" + ".osc").
    static constexpr const char* defaultApplicationIdentifier = "peakwell";
    // The largest UDP payload over IPv4; the size of each receive buffer.
    static constexpr std::size_t bufferSize = 65'507;
    // The most datagrams read for one readiness event of the socket.
    static constexpr int readsPerEvent = 64;
    // The most datagrams one call reads where the system reads several at
    // once (a buffer each). The mixer sends a level frame as a few datagrams
    // back to back; one call takes them all.
    static constexpr std::size_t datagramsPerRead = 8;

    // What the listener reports: failed with a ready-to-show message, or ready.
    struct State {
        enum class Case { failed, ready };

        Case kind = Case::ready;
        std::string message;  // the failure's text; empty when ready

        static State ready() { return State{Case::ready, {}}; }
        static State failed(std::string message) { return State{Case::failed, std::move(message)}; }

        bool isReady() const { return kind == Case::ready; }
        bool isFailed() const { return kind == Case::failed; }

        // Same case and, when failed, the same message.
        bool operator==(const State& other) const {
            return kind == other.kind && (kind == Case::ready || message == other.message);
        }
    };

    // Receives each accepted datagram, on the listener's queue. The bytes are
    // only valid during the call; copy them to keep them. May be empty.
    using DatagramHandler = std::function<void(std::span<const std::uint8_t>)>;
    // Receives every state report, on the listener's queue.
    using StateHandler = std::function<void(const State&)>;

    // One start: the port to bind, the mixer host as the user typed it, and
    // the owner's callbacks (which must be safe to call from the queue).
    struct Request {
        std::uint16_t port = 0;
        std::string totalMixHost = defaultHost;
        DatagramHandler onDatagram;
        StateHandler onState;
    };

    // The calls on the open socket that a healthy system never fails on
    // demand, so that a test can make them fail: making it non-blocking,
    // keeping child processes from inheriting it, and reading datagrams,
    // several in one call (native_socket::DatagramsRead) or, where that call
    // is absent, one at a time. They answer like the system's calls: false
    // or -1 on failure, with the error in native_socket::lastError(). Called
    // on the listener's queue only.
    struct SocketCalls {
        std::function<bool(int descriptor)> setNonBlocking;
        std::function<bool(int descriptor)> setNotInherited;
        std::function<long(int descriptor, void* buffer, std::size_t size, sockaddr* sender, socklen_t* senderLength)>
            receiveFrom;
        std::function<long(int descriptor, std::span<native_socket::DatagramSlot> slots)> receiveDatagrams;

        // The system's own calls.
        static SocketCalls system();
    };

    // The queue's label is `applicationIdentifier` followed by ".osc".
    static std::shared_ptr<OSCUDPListener> create(std::string applicationIdentifier = defaultApplicationIdentifier,
                                                  SocketCalls calls = SocketCalls::system());
    ~OSCUDPListener();
    OSCUDPListener(const OSCUDPListener&) = delete;
    OSCUDPListener& operator=(const OSCUDPListener&) = delete;

    // Replaces the running socket (if any) with one bound to `port`; returns
    // at once. The new request's onState receives `ready` or `failed(...)`.
    void start(std::uint16_t port, std::string totalMixHost, DatagramHandler onDatagram, StateHandler onState);
    // The same with the default host.
    void start(std::uint16_t port, DatagramHandler onDatagram, StateHandler onState);
    // Closes the socket and forgets any pending start; returns at once.
    void stop();

    // Sends one request message per channel ("/sendchan/<group>/<n>") and one
    // for the submix ("/sendsubmix/<s>"), each with the float 1.0, from the
    // open socket to the mixer host at `totalMixPort`. Validated at once on
    // the calling thread (port 0 or numbers outside 0 ... 1023 send nothing);
    // sent on the queue. Nothing is sent without an open socket, nor when the
    // destination would be this socket itself (a loopback host and the
    // socket's own port). Send errors are ignored.
    void requestFaderSnapshot(const OSCFaderRequest& request, std::uint16_t totalMixPort);

    // The listener's queue: runs `work` after everything submitted before it.
    // Lets an owner (or a test) order its own work with the socket's.
    void performOnQueue(std::function<void()> work);
    // The queue's label ("peakwell.osc").
    const std::string& queueLabel() const;

    // The mixer host's text is read with the IPv4 host text rules
    // (core/platform/ipv4_host_text.hpp); a start with a text they refuse fails.
    // The local address the socket binds for a mixer address (network byte
    // order): 127.0.0.1 for a loopback mixer, the wildcard 0.0.0.0 otherwise.
    static std::uint32_t bindAddress(std::uint32_t hostAddress);
    // Where a request goes: the mixer's address at `totalMixPort`, or nothing
    // when the request must not be sent (port 0, or the socket's own port
    // with a loopback mixer address).
    static std::optional<sockaddr_in> requestDestination(std::uint32_t hostAddress, std::uint16_t boundPort,
                                                         std::uint16_t totalMixPort);

private:
    struct Receiver;

    OSCUDPListener(std::string applicationIdentifier, SocketCalls calls);

    void submitStart(Request request);
    static void startPendingRequest(const std::shared_ptr<OSCUDPListener>& self);
    static void readAvailable(const std::weak_ptr<OSCUDPListener>& weak);
    static void receiverCancelled(const std::weak_ptr<OSCUDPListener>& weak, int descriptor);
    static void sendSnapshotRequest(const std::string& address, const sockaddr_in& destination, int descriptor);
    // Reads up to `most` queued datagrams into the slots: how many, or -1.
    long receive(int descriptor, std::size_t most);
    void report(const StateHandler& onState, const State& state);

    std::string label_;
    SocketCalls calls_;
    // Everything below is touched only on the queue.
    std::unique_ptr<Receiver> receiver_;
    std::optional<Request> pendingRequest_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::vector<native_socket::DatagramSlot> slots_;  // one per buffer in buffer_
    // Declared last: destroyed first, so the queue's thread has finished
    // (and closed any open socket) before the fields above go away.
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace peakwell
