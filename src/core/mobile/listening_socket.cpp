/*
 * Turns a textual address and a port into a listening descriptor in one straight pass: fill in a
 * socket address, open a socket of that family, set its options, bind and listen, then ask the
 * system which port was taken. Failures after the socket is open close it before returning, so the
 * caller has a descriptor to close only on success.
 */
#include "core/mobile/listening_socket.hpp"

#include "core/platform/native_socket.hpp"

namespace peakwell {

std::variant<ListeningSocket, ListeningSocketError> bindListeningSocket(const std::string& address,
                                                                        std::uint16_t port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET6;
    bool dualStack = false;
    if (address.empty()) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_any;
        v6.sin6_port = htons(port);
        length = sizeof v6;
        dualStack = true;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
            v4.sin_family = AF_INET;
            v4.sin_port = htons(port);
            family = AF_INET;
            length = sizeof v4;
        } else if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(port);
            length = sizeof v6;
        } else {
            return ListeningSocketError{"Invalid listening address \"" + address + "\"", false};
        }
    }

    int fd = native_socket::open(family, SOCK_STREAM, 0);
    // Only the empty address falls back; an explicit IPv6 address reports the failure instead.
    if (fd < 0 && dualStack && native_socket::familyUnsupported(native_socket::lastError())) {
        // No IPv6 on this system: every IPv4 interface then.
        storage = {};
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        v4.sin_port = htons(port);
        length = sizeof v4;
        family = AF_INET;
        dualStack = false;
        fd = native_socket::open(family, SOCK_STREAM, 0);
    }
    if (fd < 0 || !native_socket::setNonBlocking(fd)) {
        // Read before close(), which may overwrite the last error.
        const int error = native_socket::lastError();
        if (fd >= 0) native_socket::close(fd);
        return ListeningSocketError{native_socket::errorText(error), false};
    }

    // Has to come before bind(). Zero lets the one IPv6 socket take IPv4 clients too.
    if (dualStack) native_socket::setOption(fd, IPPROTO_IPV6, IPV6_V6ONLY, 0);
    // Accepted sockets inherit this.
    native_socket::setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    // A port kept across starts is bound again at once after a quit.
    native_socket::allowRebindAfterQuit(fd);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = native_socket::lastError();
        native_socket::close(fd);
        return ListeningSocketError{native_socket::errorText(error), native_socket::addressInUse(error)};
    }
    // With port 0 the number is known only after binding, so it is read back from the socket and
    // converted from network byte order.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        const int error = native_socket::lastError();
        native_socket::close(fd);
        return ListeningSocketError{native_socket::errorText(error), false};
    }
    const std::uint16_t boundPort = bound.ss_family == AF_INET
                                        ? ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port)
                                        : ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    return ListeningSocket{fd, boundPort};
}

}  // namespace peakwell
