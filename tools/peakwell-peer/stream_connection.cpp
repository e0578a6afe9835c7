/*
 * Opens a non-blocking TCP connection to the first address that accepts it and passes on what
 * arrives. connect() stores the list and tryNext() works through it, one socket at a time, until
 * established() swaps the connect watch for a read watch that drives readAvailable(). The flag
 * closed makes late callbacks and queued work do nothing, and they hold the State only weakly, so
 * none of them prolongs its life. resolve() stands apart: it makes the address list and uses no
 * connection state.
 */
#include "stream_connection.hpp"

#include <cstring>
#include <variant>

#include "core/platform/socket_address_text.hpp"

namespace peakwell {

struct StreamConnection::State : std::enable_shared_from_this<State> {
    State(MainLoop& loop, Handlers handlers) : loop(loop), handlers(std::move(handlers)) {}
    ~State() { closeSocket(); }

    // Can be called repeatedly, because fd becomes -1. The watch is cancelled before the
    // descriptor is closed, so the loop does not go on watching a number the system may hand out
    // again.
    void closeSocket() {
        watch.cancel();
        deadline.cancel();
        if (fd >= 0) native_socket::close(fd);
        fd = -1;
    }

    void tryNext() {
        closeSocket();
        // With two addresses that both refuse, next goes 0, 1, 2 and the third call lands here,
        // reporting the error of the second address only. For an empty list this happens at once,
        // so the failed handler then runs inside connect().
        if (next >= addresses.size()) {
            closed = true;
            if (handlers.failed) handlers.failed(lastError.empty() ? "no address to connect to" : lastError);
            return;
        }
        const Address& address = addresses[next++];
        fd = native_socket::open(address.storage.ss_family, SOCK_STREAM, 0);
        if (fd < 0 || !native_socket::setNonBlocking(fd)) {
            lastError = native_socket::errorText(native_socket::lastError());
            // Moving on through the loop instead of calling tryNext() directly keeps a long run of
            // failing addresses from nesting calls. A socket that opened but could not be made
            // non-blocking is closed at the start of that next call.
            post([](State& self) { self.tryNext(); });
            return;
        }
        // A connection can succeed immediately; it is still announced on a later turn, so the
        // connected handler does not run inside connect().
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
            post([address](State& self) { self.established(address); });
            return;
        }
        if (const int error = native_socket::lastError(); !native_socket::inProgress(error)) {
            lastError = native_socket::errorText(error);
            post([](State& self) { self.tryNext(); });
            return;
        }
        auto weak = weak_from_this();
        watch = loop.watchWritable(fd, [weak, address] {
            auto self = weak.lock();
            if (!self || self->closed) return;
            // The socket becomes writable when the attempt ends, whether it worked or not, so the
            // result has to be asked for.
            const int error = native_socket::connectError(self->fd);
            if (error == 0) {
                self->established(address);
            } else {
                self->lastError = native_socket::errorText(error);
                self->tryNext();
            }
        });
        // The limit starts afresh for each address: three silent hosts with a timeout of 10 can
        // take 30 seconds before failed is called.
        deadline = loop.runAfter(timeout, [weak] {
            auto self = weak.lock();
            if (!self || self->closed) return;
            self->lastError = "timed out";
            self->tryNext();
        });
    }

    void established(const Address& address) {
        // A connected socket is writable nearly all the time, so the old watch would keep firing,
        // and a deadline left running would drop the live connection as timed out.
        watch.cancel();
        deadline.cancel();
        auto weak = weak_from_this();
        watch = loop.watchReadable(fd, [weak] {
            if (auto self = weak.lock()) self->readAvailable();
        });
        // Called after the read watch is in place, so that a close() from within the handler also
        // cancels that watch.
        if (handlers.connected) handlers.connected(address);
    }

    void readAvailable() {
        // The received handler may destroy the StreamConnection. This reference keeps the State
        // alive until the function returns, and the closed flag set by the destructor ends the
        // loop.
        auto self = shared_from_this();
        char chunk[65536];
        // At most 16 reads of 65536 bytes, 1 MiB in all, are done per call, so a fast sender
        // cannot keep the loop from its other work.
        for (int round = 0; round < 16 && !closed; ++round) {
            const long got = native_socket::receive(fd, chunk, sizeof chunk);
            if (got > 0) {
                // The view points into chunk, which the next read overwrites, so a handler that
                // needs the bytes later must copy them.
                if (handlers.received) handlers.received(std::string_view(chunk, static_cast<std::size_t>(got)));
                continue;
            }
            const int failure = native_socket::lastError();
            if (got < 0 && native_socket::wouldBlock(failure)) return;
            if (got < 0 && native_socket::interrupted(failure)) continue;
            // Zero bytes mean the other side ended the stream in good order, which is reported
            // without a text. The error code says nothing in that case.
            const std::optional<std::string> error =
                got == 0 ? std::nullopt : std::optional<std::string>(native_socket::errorText(failure));
            // Everything is torn down before the handler is told, so the handler can call
            // connect() again without the new socket being closed here.
            closed = true;
            closeSocket();
            if (handlers.ended) handlers.ended(error);
            return;
        }
    }

    void post(std::function<void(State&)> work) {
        loop.post([weak = weak_from_this(), work = std::move(work)] {
            auto self = weak.lock();
            if (self && !self->closed) work(*self);
        });
    }

    MainLoop& loop;
    Handlers handlers;
    std::vector<Address> addresses;
    std::size_t next = 0;
    double timeout = 10.0;
    std::string lastError;
    int fd = -1;
    bool closed = false;
    Cancellable watch;
    Cancellable deadline;
};

StreamConnection::StreamConnection(MainLoop& loop, Handlers handlers)
    : state_(std::make_shared<State>(loop, std::move(handlers))) {}

StreamConnection::~StreamConnection() { close(); }

void StreamConnection::connect(std::vector<Address> addresses, double timeout) {
    state_->addresses = std::move(addresses);
    state_->next = 0;
    state_->timeout = timeout;
    // Clearing closed is what allows the object to be used again after close() or after a stream
    // has ended; tryNext() closes any socket still open.
    state_->closed = false;
    state_->lastError.clear();
    state_->tryNext();
}

void StreamConnection::close() {
    // Queued work cannot be withdrawn from the loop as the watches can, so it checks this flag
    // when its turn comes.
    state_->closed = true;
    state_->closeSocket();
}

std::variant<std::vector<StreamConnection::Address>, std::string> StreamConnection::resolve(const std::string& host,
                                                                                            std::uint16_t port,
                                                                                            int interfaceIndex) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    native_socket::startUp();
    // This lookup blocks the calling thread until the system has an answer, which can take a while
    // for a name.
    int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (status != 0) {
        // AI_ADDRCONFIG hides loopback-only addresses on a machine without a
        // configured interface; ask once more without it.
        hints.ai_flags = AI_NUMERICSERV;
        status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
    if (status != 0) return native_socket::lookupErrorText(status);
    std::vector<Address> addresses;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // Keeps the copy below within the bounds of address.storage.
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        if (address.storage.ss_family == AF_INET6 && interfaceIndex > 0) {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address.storage);
            // A link-local address such as fe80::1 is only meaningful together with an interface;
            // with interfaceIndex 3 its scope becomes 3. Other addresses, and calls that leave the
            // index at 0, keep the scope the lookup gave.
            if (IN6_IS_ADDR_LINKLOCAL(&v6.sin6_addr)) v6.sin6_scope_id = static_cast<std::uint32_t>(interfaceIndex);
        }
        address.text = socketAddressText(address.storage);
        addresses.push_back(std::move(address));
    }
    ::freeaddrinfo(found);
    if (addresses.empty()) return std::string("no usable address");
    return addresses;
}

}  // namespace peakwell
