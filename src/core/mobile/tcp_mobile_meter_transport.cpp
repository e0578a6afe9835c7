/*
 * Binds a listening socket, accepts peers on the main loop and writes lines to each of them over
 * non-blocking TCP. makeListener() binds first and gives the descriptor to a listener, which
 * watches it once asked to start and hands each accepted peer over as a connection. A connection
 * writes as much of a line as the socket takes at once and leaves the rest to a write watch; it
 * reads only to notice that the peer sent something or went away. Listener and connection each own
 * their descriptor and cancel the watches on it before closing it.
 */
#include "core/mobile/tcp_mobile_meter_transport.hpp"

#include <optional>

#include "core/mobile/accepted_connection.hpp"
#include "core/mobile/advertised_listener.hpp"
#include "core/mobile/listening_socket.hpp"
#include "core/mobile/service_discovery.hpp"
#include "core/platform/native_socket.hpp"
#include "core/platform/socket_address_text.hpp"
#include "core/platform/weak_self.hpp"

namespace peakwell {
namespace {

using native_socket::errorText;

// Nagle's algorithm would hold back a short line while earlier data is still unacknowledged, which
// would show as lag on the meters.
void setNoDelay(int fd) { native_socket::setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1); }

// Stops every watch of a socket first, so that no handler runs for the
// descriptor number once it is closed and can be reused, then closes it.
template <typename... Watches>
void closeWatched(int& fd, Watches&... watches) {
    (watches.cancel(), ...);
    // -1 marks a closed socket, so a second call, such as the destructor's after a cancel, does
    // not close a number that may belong to another socket by then.
    if (fd >= 0) {
        native_socket::close(fd);
        fd = -1;
    }
}

// One accepted peer. Owned by the host; callbacks hold it weakly.
class TcpConnection final : public AcceptedConnection {
public:
    TcpConnection(MainLoop& loop, int fd, std::string remote)
        : AcceptedConnection(loop), fd_(fd), remote_(std::move(remote)) {}
    ~TcpConnection() override { closeSocket(); }

    // Takes one line at a time. A second call while line_ is set gets an error through its own
    // completion and leaves the running send untouched.
    void send(MobileMeterLine line, SendCompletion completion) override {
        if (isCancelled()) return;
        if (line_) {
            deliverCompletion(std::move(completion), std::string("a send is already in progress"));
            return;
        }
        line_ = std::move(line);
        offset_ = 0;
        completion_ = std::move(completion);
        const auto outcome = writeSome();
        if (outcome == Outcome::pending) {
            writable_ = loop().watchWritable(fd_, [weak = weakSelf(this)] {
                if (auto self = weak.lock()) self->onWritable();
            });
            return;
        }
        // Report on a later turn, never from inside send().
        auto finished = std::move(completion_);
        line_.reset();
        deliverCompletion(std::move(finished), outcome == Outcome::done ? std::nullopt : std::optional(lastError_));
    }

    // Completes once, when a byte, the end of the stream or an error arrives. A further call
    // replaces the completion and the watch of the one before.
    void receiveOneByte(std::function<void()> completion) override {
        if (isCancelled()) return;
        receiveCompletion_ = std::move(completion);
        readable_ = loop().watchReadable(fd_, [weak = weakSelf(this)] {
            if (auto self = weak.lock()) self->onReadable();
        });
    }

    std::string remoteEndpoint() const override { return remote_; }

private:
    // Drops both completions without calling them: a cancelled connection reports nothing more,
    // and whatever they captured is released.
    void closeForCancel() override {
        closeSocket();
        line_.reset();
        completion_ = nullptr;
        receiveCompletion_ = nullptr;
    }

    enum class Outcome { done, pending, failed };

    // Continues at offset_ until the line is out or the socket is full; line_ must be set. If the
    // socket takes 200 of 300 bytes, offset_ becomes 200 and the result is pending; the next call
    // sends the last 100. An empty line is done at once.
    Outcome writeSome() {
        const std::string& bytes = *line_;
        while (offset_ < bytes.size()) {
            const long written = native_socket::send(fd_, bytes.data() + offset_, bytes.size() - offset_);
            if (written > 0) {
                offset_ += static_cast<std::size_t>(written);
                continue;
            }
            const int error = native_socket::lastError();
            // An interrupted call took no bytes, so the same ones are offered again.
            if (written < 0 && native_socket::interrupted(error)) continue;
            if (written < 0 && native_socket::wouldBlock(error)) return Outcome::pending;
            // A return of 0 sets no error number, so it gets a text of its own; trying again
            // instead could spin forever.
            lastError_ = written < 0 ? errorText(error) : std::string("the connection accepted no data");
            return Outcome::failed;
        }
        return Outcome::done;
    }

    void onWritable() {
        auto self = shared_from_this();  // the completion may drop the host's reference
        if (isCancelled() || !line_) return;
        const auto outcome = writeSome();
        if (outcome == Outcome::pending) return;
        // Cancelled before the completion runs, since a send() made from there may store a new
        // watch in writable_, which a later cancel would remove.
        writable_.cancel();
        auto finished = std::move(completion_);
        // With line_ empty again, the completion can start the next send without being refused as
        // a second one.
        line_.reset();
        if (finished) finished(outcome == Outcome::done ? std::nullopt : std::optional(lastError_));
    }

    void onReadable() {
        auto self = shared_from_this();
        if (isCancelled()) return;
        char byte = 0;
        const long got = native_socket::receive(fd_, &byte, 1);
        // Read directly after the receive, before another call can overwrite it; it means
        // something only when got is negative.
        const int error = native_socket::lastError();
        if (got < 0 && (native_socket::wouldBlock(error) || native_socket::interrupted(error))) return;
        // Data, end of stream or an error: all the same to the caller.
        readable_.cancel();
        auto finished = std::move(receiveCompletion_);
        if (finished) finished();
    }

    void closeSocket() { closeWatched(fd_, writable_, readable_); }

    int fd_;
    std::string remote_;

    MobileMeterLine line_;
    // Index of the first byte of line_ that the socket has not taken yet.
    std::size_t offset_ = 0;
    SendCompletion completion_;
    std::string lastError_;
    Cancellable writable_;

    std::function<void()> receiveCompletion_;
    Cancellable readable_;
};

// The listening socket; the advertising is the common listener's.
class TcpListener final : public AdvertisedListener {
public:
    TcpListener(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser, int fd, std::uint16_t port,
                int peerSendBufferBytes)
        : AdvertisedListener(loop, std::move(advertiser), port), fd_(fd), peerSendBufferBytes_(peerSendBufferBytes) {}
    ~TcpListener() override { closeWatched(fd_, accepting_); }

private:
    // Only sets the watch; the socket was already bound when the listener was made, so nothing is
    // left here to report as failed.
    bool startListening() override {
        accepting_ = loop().watchReadable(fd_, [weak = weakSelf(this)] {
            if (auto self = weak.lock()) self->onAcceptable();
        });
        return true;
    }

    void stopListening() override { closeWatched(fd_, accepting_); }

    void onAcceptable() {
        auto self = shared_from_this();  // a handler may drop the host's reference
        // A bounded batch per readiness event keeps the loop responsive.
        for (int round = 0; round < 16 && !isCancelled() && fd_ >= 0; ++round) {
            // The loop condition is tested anew for each peer, because a handler may have
            // cancelled the listener in between. With 20 peers waiting, 16 are taken now and 4
            // stay queued for the next event; transient failures count as rounds too.
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            const int peer = native_socket::accept(fd_, reinterpret_cast<sockaddr*>(&address), &length);
            if (peer < 0) {
                const int error = native_socket::lastError();
                if (native_socket::wouldBlock(error)) return;
                if (native_socket::acceptFailureIsTransient(error)) {
                    continue;  // that one connection is gone; the listener is fine
                }
                // Out of descriptors or memory: the listener cannot go on.
                fail("Cannot accept connections: " + errorText(error));
                return;
            }
            setNoDelay(peer);
            if (peerSendBufferBytes_ > 0) {
                // A small buffer lets less unsent data pile up for a slow peer, so its sends turn
                // pending sooner.
                native_socket::setOption(peer, SOL_SOCKET, SO_SNDBUF, peerSendBufferBytes_);
            }
            // The connection owns the descriptor from here on and closes it when the last
            // reference goes.
            handOver(std::make_shared<TcpConnection>(loop(), peer, socketAddressText(address)));
        }
    }

    int fd_;
    int peerSendBufferBytes_;
    Cancellable accepting_;
};

}  // namespace

TcpMobileMeterTransport::TcpMobileMeterTransport(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser,
                                                 Options options)
    : loop_(loop), advertiser_(std::move(advertiser)), options_(std::move(options)) {}

std::shared_ptr<TcpMobileMeterTransport> TcpMobileMeterTransport::makeStandard(MainLoop& loop) {
    return std::make_shared<TcpMobileMeterTransport>(loop, makeServiceAdvertiser(loop));
}

MobileMeterTransport::ListenerResult TcpMobileMeterTransport::makeListener() {
    // Port 0 lets the system pick a free port; socket.port carries the number it chose, which the
    // listener needs for advertising. Each call binds a new socket, while the advertiser is
    // shared.
    auto bound = bindListeningSocket(options_.bindAddress, 0);
    if (auto* error = std::get_if<ListeningSocketError>(&bound)) return error->text;
    const auto& socket = std::get<ListeningSocket>(bound);
    return std::shared_ptr<MobileMeterListener>(
        std::make_shared<TcpListener>(loop_, advertiser_, socket.fd, socket.port, options_.peerSendBufferBytes));
}

}  // namespace peakwell
