#include "core/web/web_viewer_transport.hpp"

#include "core/platform/native_socket.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "core/mobile/accepted_connection.hpp"
#include "core/mobile/advertised_listener.hpp"
#include "core/mobile/listening_socket.hpp"
#include "core/platform/socket_address_text.hpp"
#include "core/platform/weak_self.hpp"
#include "core/web/microhttpd_calls.hpp"
#include "core/web/web_request_host.hpp"
#include "core/web/web_request_route.hpp"
#include "core/web/web_viewer_address.hpp"
#include "core/web/web_viewer_page.hpp"

namespace peakwell {
namespace {

// Headers every answer carries: nothing is cached, nothing is sniffed, and
// the page may reach nothing but this server.
void addCommonHeaders(const MicrohttpdCalls& mhd, MHD_Response* response) {
    mhd.addResponseHeader(response, "Cache-Control", "no-store");
    mhd.addResponseHeader(response, "X-Content-Type-Options", "nosniff");
}

// Answers a request with a fixed body and closes the connection after it, so
// that only browsers that watch the stream keep a connection open.
MHD_Result answer(const MicrohttpdCalls& mhd, MHD_Connection* connection, unsigned status, std::string_view body,
                  const char* contentType, MHD_ResponseMemoryMode memory, const char* allow = nullptr,
                  const char* securityPolicy = nullptr) {
    MHD_Response* response =
        mhd.createResponseFromBuffer(body.size(), const_cast<char*>(body.data()), memory);  // NOLINT
    if (!response) return MHD_NO;
    addCommonHeaders(mhd, response);
    mhd.addResponseHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    mhd.addResponseHeader(response, MHD_HTTP_HEADER_CONNECTION, "close");
    if (allow) mhd.addResponseHeader(response, MHD_HTTP_HEADER_ALLOW, allow);
    if (securityPolicy) mhd.addResponseHeader(response, "Content-Security-Policy", securityPolicy);
    const MHD_Result queued = mhd.queueResponse(connection, status, response);
    mhd.destroyResponse(response);
    return queued;
}

MHD_Result answerText(const MicrohttpdCalls& mhd, MHD_Connection* connection, unsigned status, std::string_view text,
                      const char* allow = nullptr) {
    return answer(mhd, connection, status, text, "text/plain; charset=utf-8", MHD_RESPMEM_PERSISTENT, allow);
}

std::string remoteText(const MicrohttpdCalls& mhd, MHD_Connection* connection) {
    const auto* info = mhd.getConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "unknown";
    sockaddr_storage storage{};
    const auto length = info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    std::memcpy(&storage, info->client_addr, length);
    return socketAddressText(storage);
}

// The remote address without its port ("192.0.2.7", "2001:db8::1"): one
// neighbour, however many connections it opens.
std::string remoteAddressOf(const sockaddr* address, socklen_t length) {
    if (!address) return "unknown";
    sockaddr_storage storage{};
    std::memcpy(&storage, address, std::min<std::size_t>(length, sizeof storage));
    std::string text = socketAddressText(storage);
    const auto colon = text.rfind(':');
    if (colon != std::string::npos) text.erase(colon);
    return text;
}

std::string remoteAddressOf(const MicrohttpdCalls& mhd, MHD_Connection* connection) {
    const auto* info = mhd.getConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "unknown";
    const socklen_t length = info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    return remoteAddressOf(info->client_addr, length);
}

// 421: the request names a host this server is not.
constexpr unsigned misdirectedRequest = 421;

int socketOf(const MicrohttpdCalls& mhd, MHD_Connection* connection) {
    const auto* info = mhd.getConnectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info || info->connect_fd == MHD_INVALID_SOCKET) return -1;
    return static_cast<int>(info->connect_fd);
}

// One browser watching GET /frames. The host owns it as a peer connection;
// the server's streaming answer holds it too, until the answer ends.
class WebViewer final : public AcceptedConnection {
public:
    // `runServer` asks for a round of the server soon: a resumed connection
    // is only picked up by the next round, and nothing else would cause one.
    WebViewer(MainLoop& loop, std::shared_ptr<const MicrohttpdCalls> mhd, MHD_Connection* connection,
              std::function<void()> runServer)
        : AcceptedConnection(loop),
          mhd_(std::move(mhd)),
          connection_(connection),
          remote_(remoteText(*mhd_, connection)),
          runServer_(std::move(runServer)) {}

    void send(MobileMeterLine line, SendCompletion completion) override {
        if (isCancelled()) return;
        if (!ended_ && completion_) {
            deliverCompletion(std::move(completion), std::string("a send is already in progress"));
            return;
        }
        if (ended_) {
            deliverCompletion(std::move(completion), std::string("the browser has gone"));
            return;
        }
        outgoing_ = serverSentEvent(*line);
        if (!sentRetry_) {
            outgoing_.insert(0, "retry: " + std::to_string(webStreamRetryMilliseconds) + "\n");
            sentRetry_ = true;
        }
        offset_ = 0;
        completion_ = std::move(completion);
        wake();
    }

    void receiveOneByte(std::function<void()> completion) override {
        if (isCancelled()) return;
        if (ended_) {
            deliverClosure(std::move(completion));
        } else {
            closure_ = std::move(completion);
        }
    }

    std::string remoteEndpoint() const override { return remote_; }

    using AcceptedConnection::isCancelled;
    using AcceptedConnection::isStarted;

    // The stream is under way. A browser sends nothing after its request, so
    // anything readable on its socket (mostly its leaving) ends the stream;
    // the server watches for that while the connection sleeps, which
    // libmicrohttpd itself does not.
    void startResponding() {
        responding_ = true;
        socket_ = socketOf(*mhd_, connection_);
    }

    // The socket to watch for the browser leaving, -1 once it is no
    // longer needed (the stream is ending or over).
    int departureSocket() const { return responding_ && !closing_ && connection_ ? socket_ : -1; }

    // The streaming answer asks for bytes: the rest of the event in hand, or
    // nothing for now (the connection then sleeps until the next send).
    ssize_t read(char* buffer, std::size_t maximum) {
        if (isCancelled() || closing_ || !connection_) return MHD_CONTENT_READER_END_WITH_ERROR;
        if (offset_ >= outgoing_.size()) {
            mhd_->suspendConnection(connection_);
            suspended_ = true;
            return 0;
        }
        const std::size_t count = std::min(maximum, outgoing_.size() - offset_);
        std::memcpy(buffer, outgoing_.data() + offset_, count);
        offset_ += count;
        if (offset_ >= outgoing_.size()) {
            outgoing_.clear();
            offset_ = 0;
            if (auto finished = std::exchange(completion_, nullptr)) deliverCompletion(std::move(finished), {});
        }
        return static_cast<ssize_t>(count);
    }

    // The answer is over (sent to its end, the browser left, or the server
    // stopped): the peer has gone. The server closes the connection itself
    // in its next round, which no socket of its would cause.
    void responseEnded() {
        ended_ = true;
        connection_ = nullptr;
        suspended_ = false;
        runServer_();
        if (auto finished = std::exchange(completion_, nullptr)) {
            deliverCompletion(std::move(finished), std::string("the browser has gone"));
        }
        if (auto closure = std::exchange(closure_, nullptr)) deliverClosure(std::move(closure));
    }

    // Ends the answer at once, also when the socket no longer drains: a
    // stalled browser never asks for bytes again, so the socket itself is shut
    // and the server notices on its next round.
    void close() {
        if (closing_ || !connection_ || !responding_) return;
        closing_ = true;
        const int fd = socketOf(*mhd_, connection_);
        if (fd >= 0) native_socket::shutDown(fd);
        wake();
        runServer_();
    }

private:
    void closeForCancel() override {
        closure_ = nullptr;
        completion_ = nullptr;
        close();
    }

    void wake() {
        if (suspended_ && connection_) {
            suspended_ = false;
            mhd_->resumeConnection(connection_);
            runServer_();
        }
    }

    std::shared_ptr<const MicrohttpdCalls> mhd_;
    MHD_Connection* connection_;
    std::string remote_;
    std::function<void()> runServer_;
    std::string outgoing_;
    std::size_t offset_ = 0;
    SendCompletion completion_;
    std::function<void()> closure_;
    int socket_ = -1;
    bool responding_ = false;
    bool suspended_ = false;
    bool closing_ = false;
    bool ended_ = false;
    bool sentRetry_ = false;
};

// The server: one libmicrohttpd daemon on a socket bound beforehand; the
// advertising is the common listener's.
//
// The daemon has no thread of its own and no system-specific event set: after
// each of its rounds it names the sockets it waits on (select()'s sets) and
// the time of its next deadline, and the main loop watches exactly those, so
// the same code runs wherever the loop can watch a socket.
class WebViewerListener final : public AdvertisedListener {
public:
    WebViewerListener(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser,
                      std::shared_ptr<const MicrohttpdCalls> mhd, ListeningSocket socket,
                      const WebViewerTransport::Options& options)
        : AdvertisedListener(loop, std::move(advertiser), socket.port),
          mhd_(std::move(mhd)),
          socket_(socket),
          options_(options) {}

    ~WebViewerListener() override {
        stopServer();
        if (socket_.fd >= 0) native_socket::close(socket_.fd);
    }

private:
    bool startListening() override {
        const unsigned connectionLimit =
            // Room for the viewers, one to turn away, the waiting connections
            // and as many again that were closed but not yet collected.
            static_cast<unsigned>(WebViewerTransport::maximumViewers + 1 + 2 * options_.maximumWaitingConnections);
        daemon_ = mhd_->startDaemon(
            MHD_ALLOW_SUSPEND_RESUME, 0, &WebViewerListener::acceptPolicy, this, &WebViewerListener::handleRequest,
            this, MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(socket_.fd), MHD_OPTION_CONNECTION_LIMIT,
            connectionLimit, MHD_OPTION_CONNECTION_TIMEOUT, options_.requestTimeoutSeconds,
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.connectionMemoryBytes, MHD_OPTION_NOTIFY_CONNECTION,
            &WebViewerListener::connectionNotice, this, MHD_OPTION_END);
        if (!daemon_) {
            fail("Cannot start the web server");
            return false;
        }
        socket_.fd = -1;  // the server closes it from now on
        run();
        return true;
    }

    void stopListening() override { stopServer(); }

    void stopServer() {
        readable_.clear();
        writable_.clear();
        deadline_.cancel();
        if (!daemon_) return;
        for (const auto& weak : viewers_) {
            if (auto viewer = weak.lock()) viewer->close();
        }
        mhd_->stopDaemon(std::exchange(daemon_, nullptr));
        viewers_.clear();
    }

    // One round of the server, then the sockets it waits on and its next
    // deadline (a request's timeout, or at once while it has work it could
    // not finish in this round).
    void run() {
        if (!daemon_) return;
        auto self = shared_from_this();  // a handler may drop the host's reference
        mhd_->run(daemon_);
        if (!daemon_) return;
        watchSockets();

        MHD_UNSIGNED_LONG_LONG milliseconds = 0;
        if (mhd_->getTimeout(daemon_, &milliseconds) == MHD_YES) {
            deadline_ = loop().runAfter(static_cast<double>(milliseconds) / 1000.0, [weak = weakSelf(this)] {
                if (auto self = weak.lock()) self->run();
            });
        } else {
            deadline_.cancel();
        }
    }

    // Watches the sockets the server waits on, and each streaming browser's
    // socket for its leaving; a socket already watched keeps its watch.
    void watchSockets() {
        fd_set reads;
        fd_set writes;
        fd_set exceptions;
        FD_ZERO(&reads);
        FD_ZERO(&writes);
        FD_ZERO(&exceptions);
        MHD_socket highest = MHD_INVALID_SOCKET;
        // A socket that does not fit a set is never accepted in the first
        // place, so what is in the sets is everything the server waits on.
        mhd_->getFdset(daemon_, &reads, &writes, &exceptions, &highest, FD_SETSIZE);
        const int top = highest == MHD_INVALID_SOCKET ? -1 : static_cast<int>(highest);
        const auto readSockets = native_socket::selectSetMembers(reads, top);
        std::set<int> wantRead(readSockets.begin(), readSockets.end());
        for (const auto& weak : viewers_) {
            if (auto viewer = weak.lock(); viewer && viewer->departureSocket() >= 0) {
                wantRead.insert(viewer->departureSocket());
            }
        }
        const auto writeSockets = native_socket::selectSetMembers(writes, top);
        follow(readable_, wantRead, false);
        follow(writable_, std::set<int>(writeSockets.begin(), writeSockets.end()), true);
    }

    void follow(std::map<int, Cancellable>& watches, const std::set<int>& wanted, bool writable) {
        for (auto it = watches.begin(); it != watches.end();) {
            it = wanted.count(it->first) != 0 ? std::next(it) : watches.erase(it);
        }
        for (const int fd : wanted) {
            if (watches.count(fd) != 0) continue;
            auto ready = [weak = weakSelf(this), fd, writable] {
                if (auto self = weak.lock()) self->socketReady(fd, writable);
            };
            watches.emplace(fd, writable ? loop().watchWritable(fd, ready) : loop().watchReadable(fd, ready));
        }
    }

    // A watched socket is ready: a streaming browser's, readable, ends its
    // stream; anything else is the server's to handle.
    void socketReady(int fd, bool writable) {
        if (!writable) {
            for (const auto& weak : viewers_) {
                if (auto viewer = weak.lock(); viewer && viewer->departureSocket() == fd) {
                    viewer->close();
                    return;
                }
            }
        }
        run();
    }

    // A socket number is new or gone: its watches belonged to another
    // connection (the system reuses numbers), whose watch may not carry over.
    void forgetSocket(int fd) {
        readable_.erase(fd);
        writable_.erase(fd);
    }

    // One round on a later turn of the loop, however often it is asked for.
    void runSoon() {
        if (runPending_) return;
        runPending_ = true;
        loop().post([weak = weakSelf(this)] {
            auto self = weak.lock();
            if (!self) return;
            self->runPending_ = false;
            self->run();
        });
    }

    // A new connection: refused when its address already has its share of
    // waiting connections; when every waiting place is taken, the one that
    // has waited longest makes room.
    static MHD_Result acceptPolicy(void* context, const sockaddr* address, socklen_t length) {
        auto* self = static_cast<WebViewerListener*>(context);
        const std::string remote = remoteAddressOf(address, length);
        const auto fromThere = std::count_if(self->waiting_.begin(), self->waiting_.end(),
                                             [&](const auto& entry) { return entry.second.address == remote; });
        if (static_cast<std::size_t>(fromThere) >= self->options_.maximumWaitingPerAddress) return MHD_NO;
        if (!self->waiting_.empty() && self->waiting_.size() >= self->options_.maximumWaitingConnections) {
            const auto oldest =
                std::min_element(self->waiting_.begin(), self->waiting_.end(),
                                 [](const auto& a, const auto& b) { return a.second.startedAt < b.second.startedAt; });
            self->dropWaiting(oldest->first);
        }
        return MHD_YES;
    }

    static void connectionNotice(void* context, MHD_Connection* connection, void** /*socketContext*/,
                                 MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<WebViewerListener*>(context);
        const int fd = socketOf(*self->mhd_, connection);
        if (fd >= 0) self->forgetSocket(fd);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            self->startWaiting(connection);
            if (self->options_.peerSendBufferBytes > 0 && fd >= 0) {
                native_socket::setOption(fd, SOL_SOCKET, SO_SNDBUF, self->options_.peerSendBufferBytes);
            }
        } else {
            self->waiting_.erase(connection);
        }
    }

    // The connection's request has a deadline from now, however it trickles in.
    void startWaiting(MHD_Connection* connection) {
        Waiting entry;
        entry.address = remoteAddressOf(*mhd_, connection);
        entry.startedAt = loop().now();
        entry.deadline = loop().runAfter(options_.requestTimeoutSeconds, [weak = weakSelf(this), connection] {
            if (auto self = weak.lock()) self->dropWaiting(connection);
        });
        waiting_[connection] = std::move(entry);
    }

    // Closes a connection still waiting for its request: its socket is shut,
    // which the server sees on its next round.
    void dropWaiting(MHD_Connection* connection) {
        if (waiting_.erase(connection) == 0) return;
        const int fd = socketOf(*mhd_, connection);
        if (fd >= 0) native_socket::shutDown(fd);
        runSoon();
    }

    static MHD_Result handleRequest(void* context, MHD_Connection* connection, const char* url, const char* method,
                                    const char* /*version*/, const char* /*uploadData*/, std::size_t* uploadDataSize,
                                    void** requestContext) {
        auto* self = static_cast<WebViewerListener*>(context);
        if (*requestContext) {
            // Later calls only carry a body, which no answer reads.
            *uploadDataSize = 0;
            return MHD_YES;
        }
        *requestContext = self;
        self->waiting_.erase(connection);
        const char* host = self->mhd_->lookupConnectionValue(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
        const bool hostAccepted = self->options_.acceptsHost
                                      ? self->options_.acceptsHost(host ? host : "")
                                      : LocalRequestHosts::ofThisComputer().accepts(host ? host : "");
        if (!hostAccepted) return answerText(*self->mhd_, connection, misdirectedRequest, "Misdirected request\n");
        return self->route(connection, routeWebRequest(method, url));
    }

    MHD_Result route(MHD_Connection* connection, WebRequestRoute route) {
        switch (route) {
            case WebRequestRoute::page:
                return answer(*mhd_, connection, MHD_HTTP_OK, webViewerPage(), "text/html; charset=utf-8",
                              MHD_RESPMEM_PERSISTENT, nullptr, securityPolicy_.c_str());
            case WebRequestRoute::currentFrame: {
                auto line = options_.currentLine ? options_.currentLine() : std::nullopt;
                if (!line) return answerText(*mhd_, connection, MHD_HTTP_SERVICE_UNAVAILABLE, "No frame yet\n");
                return answer(*mhd_, connection, MHD_HTTP_OK, *line, "application/json", MHD_RESPMEM_MUST_COPY);
            }
            case WebRequestRoute::frameStream: return openStream(connection);
            case WebRequestRoute::frameStreamHead:
                return answer(*mhd_, connection, MHD_HTTP_OK, {}, "text/event-stream", MHD_RESPMEM_PERSISTENT);
            case WebRequestRoute::notFound: return answerText(*mhd_, connection, MHD_HTTP_NOT_FOUND, "Not found\n");
            case WebRequestRoute::methodNotAllowed:
                return answerText(*mhd_, connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n",
                                  webAllowedMethods);
        }
        return MHD_NO;
    }

    // Hands the browser to the host as a new peer; a peer the host turns away
    // (it holds its most already) is told so at once.
    MHD_Result openStream(MHD_Connection* connection) {
        auto viewer = std::make_shared<WebViewer>(loop(), mhd_, connection, [this] { runSoon(); });
        handOver(viewer);
        if (viewer->isCancelled() || !viewer->isStarted()) {
            return answerText(*mhd_, connection, MHD_HTTP_SERVICE_UNAVAILABLE, "Too many viewers\n");
        }
        auto* holder = new std::shared_ptr<WebViewer>(viewer);
        MHD_Response* response = mhd_->createResponseFromCallback(
            MHD_SIZE_UNKNOWN, 4096,
            [](void* held, std::uint64_t /*position*/, char* buffer, std::size_t maximum) -> ssize_t {
                return (*static_cast<std::shared_ptr<WebViewer>*>(held))->read(buffer, maximum);
            },
            holder,
            [](void* held) {
                auto* owned = static_cast<std::shared_ptr<WebViewer>*>(held);
                (*owned)->responseEnded();
                delete owned;  // NOLINT(cppcoreguidelines-owning-memory): the server's hold, taken above
            });
        if (!response) {
            delete holder;  // NOLINT(cppcoreguidelines-owning-memory)
            viewer->responseEnded();
            return MHD_NO;
        }
        addCommonHeaders(*mhd_, response);
        mhd_->addResponseHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
        viewer->startResponding();
        viewers_.erase(
            std::remove_if(viewers_.begin(), viewers_.end(), [](const auto& weak) { return weak.expired(); }),
            viewers_.end());
        viewers_.push_back(viewer);
        const MHD_Result queued = mhd_->queueResponse(connection, MHD_HTTP_OK, response);
        mhd_->destroyResponse(response);
        return queued;
    }

    std::shared_ptr<const MicrohttpdCalls> mhd_;
    ListeningSocket socket_;
    WebViewerTransport::Options options_;
    MHD_Daemon* daemon_ = nullptr;
    // The loop's watches on the server's sockets, by socket.
    std::map<int, Cancellable> readable_;
    std::map<int, Cancellable> writable_;
    Cancellable deadline_;
    // Connections whose request has not arrived whole yet.
    struct Waiting {
        std::string address;
        double startedAt = 0;
        Cancellable deadline;
    };
    std::map<MHD_Connection*, Waiting> waiting_;
    std::string securityPolicy_ = webViewerPageSecurityPolicy();
    std::vector<std::weak_ptr<WebViewer>> viewers_;
    bool runPending_ = false;
};

}  // namespace

WebViewerTransport::WebViewerTransport(MainLoop& loop, std::shared_ptr<ServiceAdvertiser> advertiser, Options options)
    : loop_(loop), advertiser_(std::move(advertiser)), options_(std::move(options)) {}

namespace {

// A port the system chooses among those browsers open. The system hands out
// ports from a range an administrator may set to anything, so a refused one
// is kept bound while the next is asked for (the system would hand it out
// again otherwise), and all of them are closed at the end.
std::variant<ListeningSocket, ListeningSocketError> bindBrowsablePort(const std::string& address) {
    constexpr int attempts = 16;
    std::vector<int> refused;
    std::variant<ListeningSocket, ListeningSocketError> bound =
        ListeningSocketError{"no port that browsers open is free", false};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        auto next = bindListeningSocket(address, 0);
        if (std::holds_alternative<ListeningSocketError>(next)) {
            bound = std::move(next);
            break;
        }
        const auto socket = std::get<ListeningSocket>(next);
        if (WebViewerAddress::isUsablePort(socket.port)) {
            bound = socket;
            break;
        }
        refused.push_back(socket.fd);
    }
    for (const int fd : refused) native_socket::close(fd);
    return bound;
}

}  // namespace

MobileMeterTransport::ListenerResult WebViewerTransport::makeListener() {
    // The server's library, on the first listener: until sharing starts the
    // program carries none of it.
    if (!server_) {
        auto loaded = loadMicrohttpd(options_.serverLibraryFile);
        if (auto* error = std::get_if<std::string>(&loaded)) return std::move(*error);
        server_ = std::get<std::shared_ptr<const MicrohttpdCalls>>(std::move(loaded));
    }
    const std::uint16_t preferred = options_.preferredPort ? options_.preferredPort() : 0;
    auto bound =
        preferred != 0 ? bindListeningSocket(options_.bindAddress, preferred) : bindBrowsablePort(options_.bindAddress);
    if (auto* error = std::get_if<ListeningSocketError>(&bound); error && error->addressInUse && preferred != 0) {
        // Someone else holds the usual port: another one, for now.
        bound = bindBrowsablePort(options_.bindAddress);
    }
    if (auto* error = std::get_if<ListeningSocketError>(&bound)) return error->text;
    const auto socket = std::get<ListeningSocket>(bound);
    if (options_.portBound) options_.portBound(socket.port);
    return std::shared_ptr<MobileMeterListener>(
        std::make_shared<WebViewerListener>(loop_, advertiser_, server_, socket, options_));
}

}  // namespace peakwell
