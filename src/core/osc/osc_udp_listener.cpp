/*
 * Runs one UDP socket on a serial queue and hands the mixer's datagrams to the callbacks of the
 * current request. A start parks its request in pendingRequest_; with no receiver it is bound at
 * once, otherwise the running source is cancelled and its cancel handler closes the old socket
 * before binding the parked request. Read events drain the socket in bounded batches, and fader
 * requests leave through the same descriptor. The receiver, the pending request and the slots need
 * no lock, because until destruction they are used on the queue alone.
 */
#include "core/osc/osc_udp_listener.hpp"

#include <algorithm>
#include <utility>

#include "core/osc/osc_fader_request.hpp"
#include "core/osc/osc_packet.hpp"
#include "core/platform/ipv4_host_text.hpp"
#include "core/platform/serial_queue.hpp"

namespace peakwell {

namespace {

// For example, the step "Binding UDP port 9001" gives "Binding UDP port 9001 failed. " followed by
// the system's text for the error.
std::string failureText(const std::string& step, int error) {
    return step + " failed. " + native_socket::errorText(error);
}

}  // namespace

// Lives from a successful bind until its cancel handler has run, so a non-null receiver_ may
// already be cancelled; code that uses the socket checks isCancelled() as well.
struct OSCUDPListener::Receiver {
    std::shared_ptr<SerialQueue::ReadSource> source;
    std::uint16_t port = 0;
    std::uint32_t hostAddress = 0;  // network byte order
    DatagramHandler onDatagram;
    StateHandler onState;
};

OSCUDPListener::SocketCalls OSCUDPListener::SocketCalls::system() {
    SocketCalls calls;
    calls.setNonBlocking = native_socket::setNonBlocking;
    calls.setNotInherited = native_socket::setNotInherited;
    calls.receiveFrom = [](int descriptor, void* buffer, std::size_t size, sockaddr* sender, socklen_t* senderLength) {
        return native_socket::receiveFrom(descriptor, buffer, size, sender, senderLength);
    };
    // Left empty where the system cannot read several datagrams at once; the constructor then
    // makes a single slot and receive() uses receiveFrom.
    if (const auto read = native_socket::multipleDatagramRead()) calls.receiveDatagrams = read;
    return calls;
}

std::shared_ptr<OSCUDPListener> OSCUDPListener::create(std::string applicationIdentifier, SocketCalls calls) {
    return std::shared_ptr<OSCUDPListener>(new OSCUDPListener(std::move(applicationIdentifier), std::move(calls)));
}

OSCUDPListener::OSCUDPListener(std::string applicationIdentifier, SocketCalls calls)
    : label_(std::move(applicationIdentifier) + ".osc"),
      calls_(std::move(calls)),
      slots_(calls_.receiveDatagrams ? datagramsPerRead : 1),
      queue_(std::make_unique<SerialQueue>(label_)) {
    // Left unwritten: only the pages a datagram reaches become resident.
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(slots_.size() * bufferSize);
    // Cuts the single allocation into one fixed stretch per slot: slot 2 starts at byte 131,014,
    // which is 2 times 65,507.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].bytes = buffer_.get() + i * bufferSize;
        slots_[i].capacity = bufferSize;
    }
}

OSCUDPListener::~OSCUDPListener() {
    // Nobody else refers to the listener any more, so its fields are ours.
    // Cancelling the source queues its cancel handler, which closes the
    // socket and, finding the listener gone, starts nothing; shutting the
    // queue down runs it before the thread ends.
    pendingRequest_.reset();
    if (receiver_) receiver_->source->cancel();
    queue_->shutdown();
}

void OSCUDPListener::start(std::uint16_t port, std::string totalMixHost, DatagramHandler onDatagram,
                           StateHandler onState) {
    submitStart(Request{port, std::move(totalMixHost), std::move(onDatagram), std::move(onState)});
}

void OSCUDPListener::start(std::uint16_t port, DatagramHandler onDatagram, StateHandler onState) {
    start(port, defaultHost, std::move(onDatagram), std::move(onState));
}

// The latest start wins: when a second one runs before the old socket has closed, it overwrites
// the first in pendingRequest_, and the first is dropped without a report.
void OSCUDPListener::submitStart(Request request) {
    queue_->async([weak = weak_from_this(), request = std::move(request)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->pendingRequest_ = std::move(request);
        if (self->receiver_) {
            // The cancel handler closes the socket, then starts the pending request.
            self->receiver_->source->cancel();
        } else {
            startPendingRequest(self);
        }
    });
}

void OSCUDPListener::stop() {
    queue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the cancel, because the cancel handler would otherwise bind a request
        // still waiting here.
        self->pendingRequest_.reset();
        if (self->receiver_) self->receiver_->source->cancel();
    });
}

void OSCUDPListener::report(const StateHandler& onState, const State& state) {
    if (onState) onState(state);
}

void OSCUDPListener::startPendingRequest(const std::shared_ptr<OSCUDPListener>& self) {
    if (!self->pendingRequest_) return;
    // Taken out and cleared first, so a request is tried once, whether it succeeds or fails. The
    // previous socket is closed by now, so a failure below leaves none open.
    Request request = std::move(*self->pendingRequest_);
    self->pendingRequest_.reset();

    // Binding port 0 would let the system pick a free port, one the mixer is not set to send to.
    if (request.port == 0) {
        self->report(request.onState, State::failed("A UDP port between 1 and 65535 is required."));
        return;
    }
    const auto host = ipv4_host_text::address(request.totalMixHost);
    if (!host) {
        self->report(request.onState, State::failed("Enter a valid IPv4 address for the TotalMix FX host."));
        return;
    }

    const int descriptor = native_socket::open(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (descriptor < 0) {
        const int error = native_socket::lastError();
        self->report(request.onState, State::failed(failureText("Opening the UDP socket", error)));
        return;
    }
    // Exclusive use of the port: no other program may receive the mixer's datagrams.
    if (!self->calls_.setNonBlocking(descriptor) || !self->calls_.setNotInherited(descriptor) ||
        !native_socket::claimPortExclusively(descriptor)) {
        // Read before close(), which may overwrite the system's last error.
        const int error = native_socket::lastError();
        native_socket::close(descriptor);
        self->report(request.onState, State::failed(failureText("Configuring the UDP socket", error)));
        return;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(request.port);
    local.sin_addr.s_addr = bindAddress(*host);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = native_socket::lastError();
        native_socket::close(descriptor);
        self->report(request.onState,
                     State::failed(failureText("Binding UDP port " + std::to_string(request.port), error)));
        return;
    }

    std::weak_ptr<OSCUDPListener> weak = self;
    // The cancel handler gets the descriptor by value, so it can close the socket even when the
    // listener is gone.
    auto source = self->queue_->makeReadSource(
        descriptor, [weak] { readAvailable(weak); }, [weak, descriptor] { receiverCancelled(weak, descriptor); });
    // Stored before resume(), so the first read event finds its receiver. onState is copied rather
    // than moved because the ready report below still needs it.
    self->receiver_ = std::make_unique<Receiver>(
        Receiver{source, request.port, *host, std::move(request.onDatagram), request.onState});
    source->resume();
    self->report(request.onState, State::ready());
}

void OSCUDPListener::readAvailable(const std::weak_ptr<OSCUDPListener>& weak) {
    // The limit keeps a busy sender from holding up queued starts, stops and requests. With 8
    // slots, 64 datagrams take 8 full reads; after one interrupted read, which also counts, the
    // last read asks for 7.
    for (int read = 0; read < readsPerEvent;) {
        auto self = weak.lock();
        if (!self || !self->receiver_ || self->receiver_->source->isCancelled()) return;
        Receiver& receiver = *self->receiver_;

        const std::size_t most = std::min(self->slots_.size(), static_cast<std::size_t>(readsPerEvent - read));
        const long received = self->receive(receiver.source->handle(), most);
        if (received < 0) {
            const int error = native_socket::lastError();
            if (native_socket::interrupted(error)) {
                ++read;
                continue;
            }
            // An empty socket is the normal end of draining, not a failure.
            if (native_socket::wouldBlock(error)) return;
            // The cancel handler runs later on this same queue, so receiver is still valid for the
            // report below.
            receiver.source->cancel();
            self->report(receiver.onState, State::failed(failureText("Reading a UDP datagram", error)));
            return;
        }
        for (const native_socket::DatagramSlot& slot : std::span(self->slots_).first(received)) {
            const auto& sender = slot.sender;
            // Only the sender's address is compared, not its port. Datagrams from other hosts are
            // dropped but still count towards the limit.
            if (slot.senderLength == sizeof(sockaddr_in) && sender.sin_family == AF_INET &&
                sender.sin_addr.s_addr == receiver.hostAddress && receiver.onDatagram) {
                receiver.onDatagram(std::span<const std::uint8_t>(slot.bytes, slot.size));
            }
        }
        read += static_cast<int>(received);
        // Fewer than asked for: nothing more was queued.
        if (static_cast<std::size_t>(received) < most) return;
    }
}

long OSCUDPListener::receive(int descriptor, std::size_t most) {
    if (calls_.receiveDatagrams) return calls_.receiveDatagrams(descriptor, std::span(slots_).first(most));
    native_socket::DatagramSlot& slot = slots_.front();
    // The system call overwrites this length with the sender's actual one, so it is set to the
    // full size again before each read.
    slot.senderLength = sizeof slot.sender;
    const long size = calls_.receiveFrom(descriptor, slot.bytes, slot.capacity,
                                         reinterpret_cast<sockaddr*>(&slot.sender), &slot.senderLength);
    // A size of 0 is an empty datagram, not the end of input, and still counts as one read.
    if (size < 0) return -1;
    slot.size = static_cast<std::size_t>(size);
    return 1;
}

void OSCUDPListener::receiverCancelled(const std::weak_ptr<OSCUDPListener>& weak, int descriptor) {
    // Close first, so a restart on the same port binds only after the old socket is gone.
    native_socket::close(descriptor);
    auto self = weak.lock();
    if (!self) return;
    // The descriptor is compared so that only the receiver that owned this socket is dropped;
    // startPendingRequest then finds receiver_ free.
    if (self->receiver_ && self->receiver_->source->handle() == descriptor) self->receiver_.reset();
    startPendingRequest(self);
}

void OSCUDPListener::requestFaderSnapshot(const OSCFaderRequest& request, std::uint16_t totalMixPort) {
    if (!request.isSendable(totalMixPort)) return;
    // The addresses are built on the calling thread, so the queued block never refers to the
    // caller's request.
    queue_->async([weak = weak_from_this(), addresses = request.addresses(), totalMixPort] {
        auto self = weak.lock();
        // While a restart is closing the old socket, requests are dropped rather than kept for the
        // new one.
        if (!self || !self->receiver_ || self->receiver_->source->isCancelled()) return;
        const Receiver& receiver = *self->receiver_;
        const auto destination = requestDestination(receiver.hostAddress, receiver.port, totalMixPort);
        if (!destination) return;
        for (const auto& address : addresses) sendSnapshotRequest(address, *destination, receiver.source->handle());
    });
}

void OSCUDPListener::sendSnapshotRequest(const std::string& address, const sockaddr_in& destination, int descriptor) {
    const auto bytes = OSCPacket::encode(OSCFaderRequest::message(address));
    if (!bytes) return;
    // A failed send is neither retried nor reported; the request schedule retries.
    native_socket::sendTo(descriptor, bytes->data(), bytes->size(), reinterpret_cast<const sockaddr*>(&destination),
                          sizeof destination);
}

// Work submitted right after a start that replaces a running socket can run before the new socket
// is bound, because that bind waits for the cancel handler.
void OSCUDPListener::performOnQueue(std::function<void()> work) { queue_->async(std::move(work)); }

const std::string& OSCUDPListener::queueLabel() const { return label_; }

std::uint32_t OSCUDPListener::bindAddress(std::uint32_t hostAddress) {
    return ipv4_host_text::isLoopbackAddress(hostAddress) ? htonl(INADDR_LOOPBACK) : htonl(INADDR_ANY);
}

std::optional<sockaddr_in> OSCUDPListener::requestDestination(std::uint32_t hostAddress, std::uint16_t boundPort,
                                                              std::uint16_t totalMixPort) {
    if (totalMixPort == 0) return std::nullopt;
    if (OSCFaderRequest::reachesOwnSocket(totalMixPort, boundPort, hostAddress)) return std::nullopt;
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(totalMixPort);
    // Already in network byte order, so unlike the port it is not converted.
    destination.sin_addr.s_addr = hostAddress;
    return destination;
}

}  // namespace peakwell
