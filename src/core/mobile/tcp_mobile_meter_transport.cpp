#include "core/mobile/tcp_mobile_meter_transport.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "core/mobile/avahi_service_advertiser.hpp"
#include "core/mobile/listening_socket.hpp"
#include "core/platform/socket_address_text.hpp"

namespace peakwell {
namespace {

using State = MobileMeterTransportState;

std::string errorText(int error) { return std::strerror(error); }

void setNoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Stops every watch of a socket first, so that no handler runs for the
// descriptor number once it is closed and can be reused, then closes it.
template <typename... Watches>
void closeWatched(int& fd, Watches&... watches) {
    (watches.cancel(), ...);
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// One accepted peer. Owned by the host; callbacks hold it weakly.
class TcpConnection final : public MobileMeterConnection, public std::enable_shared_from_this<TcpConnection> {
public:
    TcpConnection(MainLoop& loop, int fd, std::string remote) : loop_(loop), fd_(fd), remote_(std::move(remote)) {}
    ~TcpConnection() override { closeSocket(); }

    void setStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }

    void start() override {
        if (cancelled_ || started_) return;
        started_ = true;
        // An accepted socket is connected already.
        deliverState(State{State::Kind::ready, {}});
    }

    void send(MobileMeterLine line, SendCompletion completion) override {
        if (cancelled_) return;
        if (line_) {
            deliverCompletion(std::move(completion), std::string("a send is already in progress"));
            return;
        }
        line_ = std::move(line);
        offset_ = 0;
        completion_ = std::move(completion);
        const auto outcome = writeSome();
        if (outcome == Outcome::pending) {
            writable_ = loop_.watchWritable(fd_, [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->onWritable();
            });
            return;
        }
        // Report on a later turn, never from inside send().
        auto finished = std::move(completion_);
        line_.reset();
        deliverCompletion(std::move(finished), outcome == Outcome::done ? std::nullopt : std::optional(lastError_));
    }

    void receiveOneByte(std::function<void()> completion) override {
        if (cancelled_) return;
        receiveCompletion_ = std::move(completion);
        readable_ = loop_.watchReadable(fd_, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->onReadable();
        });
    }

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        closeSocket();
        line_.reset();
        completion_ = nullptr;
        receiveCompletion_ = nullptr;
        deliverState(State{State::Kind::cancelled, {}});
    }

    std::string remoteEndpoint() const override { return remote_; }

private:
    enum class Outcome { done, pending, failed };

    Outcome writeSome() {
        const std::string& bytes = *line_;
        while (offset_ < bytes.size()) {
            const ssize_t written =
                ::send(fd_, bytes.data() + offset_, bytes.size() - offset_, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0) {
                offset_ += static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Outcome::pending;
            lastError_ = written < 0 ? errorText(errno) : std::string("the connection accepted no data");
            return Outcome::failed;
        }
        return Outcome::done;
    }

    void onWritable() {
        auto self = shared_from_this();  // the completion may drop the host's reference
        if (cancelled_ || !line_) return;
        const auto outcome = writeSome();
        if (outcome == Outcome::pending) return;
        writable_.cancel();
        auto finished = std::move(completion_);
        line_.reset();
        if (finished) finished(outcome == Outcome::done ? std::nullopt : std::optional(lastError_));
    }

    void onReadable() {
        auto self = shared_from_this();
        if (cancelled_) return;
        char byte = 0;
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // Data, end of stream or an error: all the same to the caller.
        readable_.cancel();
        auto finished = std::move(receiveCompletion_);
        if (finished) finished();
    }

    void deliverState(State state) {
        loop_.post([weak = weak_from_this(), state = std::move(state)] {
            auto self = weak.lock();
            if (!self || (self->cancelled_ && state.kind != State::Kind::cancelled)) return;
            auto handler = self->stateHandler_;
            if (handler) handler(state);
        });
    }

    void deliverCompletion(SendCompletion completion, std::optional<std::string> error) {
        loop_.post([weak = weak_from_this(), completion = std::move(completion), error = std::move(error)] {
            auto self = weak.lock();
            if (!self || self->cancelled_ || !completion) return;
            completion(error);
        });
    }

    void closeSocket() { closeWatched(fd_, writable_, readable_); }

    MainLoop& loop_;
    int fd_;
    std::string remote_;
    StateHandler stateHandler_;
    bool started_ = false;
    bool cancelled_ = false;

    MobileMeterLine line_;
    std::size_t offset_ = 0;
    SendCompletion completion_;
    std::string lastError_;
    Cancellable writable_;

    std::function<void()> receiveCompletion_;
    Cancellable readable_;
};

// The listening socket and its advertisement.
class TcpListener final : public MobileMeterListener, public std::enable_shared_from_this<TcpListener> {
public:
    TcpListener(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser, int fd, std::uint16_t port,
                int peerSendBufferBytes)
        : loop_(loop),
          advertiser_(std::move(advertiser)),
          fd_(fd),
          port_(port),
          peerSendBufferBytes_(peerSendBufferBytes) {}
    ~TcpListener() override { closeSocket(); }

    void setService(MobileMeterService service) override { service_ = std::move(service); }
    void setNewConnectionHandler(ConnectionHandler handler) override { connectionHandler_ = std::move(handler); }
    void setStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }

    void start() override {
        if (cancelled_ || started_) return;
        started_ = true;
        accepting_ = loop_.watchReadable(fd_, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->onAcceptable();
        });
        if (advertiser_ && service_) {
            advertisement_ = advertiser_->advertise(ServiceAdvertiser::Service{service_->name, service_->type, port_},
                                                    [weak = weak_from_this()](const ServiceAdvertiser::Event& event) {
                                                        if (auto self = weak.lock()) self->onAdvertisement(event);
                                                    });
        } else {
            deliverState(State{State::Kind::ready, {}});
        }
    }

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        closeSocket();
        deliverState(State{State::Kind::cancelled, {}});
    }

    std::optional<std::uint16_t> port() const override {
        if (cancelled_) return std::nullopt;
        return port_;
    }

private:
    void onAdvertisement(const ServiceAdvertiser::Event& event) {
        if (cancelled_ || failed_) return;
        if (event.kind == ServiceAdvertiser::Event::Kind::registered) {
            deliverState(State{State::Kind::ready, {}});
        } else {
            fail(event.error);
        }
    }

    void onAcceptable() {
        auto self = shared_from_this();  // a handler may drop the host's reference
        // A bounded batch per readiness event keeps the loop responsive.
        for (int round = 0; round < 16 && !cancelled_; ++round) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            const int peer =
                ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (peer < 0) {
                const int error = errno;
                if (error == EAGAIN || error == EWOULDBLOCK) return;
                if (error == EINTR || error == ECONNABORTED || error == EPROTO || error == ENETDOWN ||
                    error == ENOPROTOOPT || error == EHOSTDOWN || error == ENONET || error == EHOSTUNREACH ||
                    error == EOPNOTSUPP || error == ENETUNREACH || error == EPERM) {
                    continue;  // that one connection is gone; the listener is fine
                }
                // Out of descriptors or memory: the listener cannot go on.
                fail("Cannot accept connections: " + errorText(error));
                return;
            }
            setNoDelay(peer);
            if (peerSendBufferBytes_ > 0) {
                ::setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &peerSendBufferBytes_, sizeof peerSendBufferBytes_);
            }
            auto connection = std::make_shared<TcpConnection>(loop_, peer, socketAddressText(address));
            auto handler = connectionHandler_;
            if (handler) {
                handler(connection);
            } else {
                connection->cancel();
            }
        }
    }

    void fail(std::string error) {
        if (failed_) return;
        failed_ = true;
        accepting_.cancel();
        advertisement_.cancel();
        deliverState(State::failed(std::move(error)));
    }

    void deliverState(State state) {
        loop_.post([weak = weak_from_this(), state = std::move(state)] {
            auto self = weak.lock();
            if (!self || (self->cancelled_ && state.kind != State::Kind::cancelled)) return;
            auto handler = self->stateHandler_;
            if (handler) handler(state);
        });
    }

    void closeSocket() { closeWatched(fd_, advertisement_, accepting_); }

    MainLoop& loop_;
    std::shared_ptr<ServiceAdvertiser> advertiser_;
    int fd_;
    std::uint16_t port_;
    int peerSendBufferBytes_;
    std::optional<MobileMeterService> service_;
    ConnectionHandler connectionHandler_;
    StateHandler stateHandler_;
    bool started_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
    Cancellable accepting_;
    Cancellable advertisement_;
};

}  // namespace

TcpMobileMeterTransport::TcpMobileMeterTransport(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser,
                                                 Options options)
    : loop_(loop), advertiser_(std::move(advertiser)), options_(std::move(options)) {}

std::shared_ptr<TcpMobileMeterTransport> TcpMobileMeterTransport::makeStandard(MainLoop& loop) {
    return std::make_shared<TcpMobileMeterTransport>(loop, std::make_shared<AvahiServiceAdvertiser>(loop));
}

MobileMeterTransport::ListenerResult TcpMobileMeterTransport::makeListener() {
    auto bound = bindListeningSocket(options_.bindAddress, 0);
    if (auto* error = std::get_if<ListeningSocketError>(&bound)) return error->text;
    const auto& socket = std::get<ListeningSocket>(bound);
    return std::shared_ptr<MobileMeterListener>(
        std::make_shared<TcpListener>(loop_, advertiser_, socket.fd, socket.port, options_.peerSendBufferBytes));
}

}  // namespace peakwell
