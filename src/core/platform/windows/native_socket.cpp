#include "core/platform/native_socket.hpp"

#include <windows.h>

#include <mstcpip.h>
#include <mswsock.h>

#include <algorithm>
#include <mutex>

#include "core/platform/windows/windows_text.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

namespace peakwell::native_socket {

namespace {

SOCKET handle(int socket) { return static_cast<SOCKET>(static_cast<std::intptr_t>(socket)); }

// Winsock must be started before the first socket; it stays started for the
// life of the process (WSACleanup at exit would race with other threads'
// sockets and gains nothing).
void startWinsockOnce() {
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

}  // namespace

void startUp() { startWinsockOnce(); }

int connectError(int socket) {
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(handle(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        return lastError();
    }
    return error;
}

int lastError() { return ::WSAGetLastError(); }
void setLastError(int error) { ::WSASetLastError(error); }

std::string errorText(int error) { return windows_text::errorText(static_cast<DWORD>(error)); }

// getaddrinfo() answers with Winsock's error numbers.
std::string lookupErrorText(int status) { return errorText(status); }

bool wouldBlock(int error) { return error == WSAEWOULDBLOCK; }
bool interrupted(int error) { return error == WSAEINTR; }
bool inProgress(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool addressInUse(int error) { return error == WSAEADDRINUSE || error == WSAEACCES; }
bool familyUnsupported(int error) { return error == WSAEAFNOSUPPORT || error == WSAEPROTONOSUPPORT; }

bool acceptFailureIsTransient(int error) {
    return error == WSAEINTR || error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAENETDOWN ||
           error == WSAEHOSTUNREACH || error == WSAENETUNREACH;
}

int open(int family, int type, int protocol) {
    startUp();
    const SOCKET socket =
        ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return -1;
    if (type == SOCK_DGRAM) {
        // A datagram sent to a port nobody listens on brings back an ICMP
        // notice that Windows reports as WSAECONNRESET on the next read; the
        // mixer not listening yet must not end the receiving.
        BOOL report = FALSE;
        DWORD returned = 0;
        ::WSAIoctl(socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    }
    return static_cast<int>(socket);
}

int accept(int listening, sockaddr* address, socklen_t* length) {
    const SOCKET socket = ::accept(handle(listening), address, length);
    if (socket == INVALID_SOCKET) return -1;
    const int result = static_cast<int>(socket);
    // Accepted sockets take the listening socket's attributes, not its mode.
    if (!setNonBlocking(result) || !setNotInherited(result)) {
        const int error = lastError();
        close(result);
        setLastError(error);
        return -1;
    }
    return result;
}

void close(int socket) { ::closesocket(handle(socket)); }

void shutDown(int socket) { ::shutdown(handle(socket), SD_BOTH); }

bool setOption(int socket, int level, int name, int value) {
    return ::setsockopt(handle(socket), level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

bool setNonBlocking(int socket) {
    u_long on = 1;
    return ::ioctlsocket(handle(socket), FIONBIO, &on) == 0;
}

bool setNotInherited(int socket) {
    if (::SetHandleInformation(pointerFromInteger<HANDLE>(handle(socket)), HANDLE_FLAG_INHERIT, 0)) return true;
    setLastError(static_cast<int>(::GetLastError()));
    return false;
}

bool claimPortExclusively(int socket) { return setOption(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1); }

// Windows binds a listening port again at once anyway; SO_REUSEADDR would
// instead let any other program bind it too.
bool allowRebindAfterQuit(int socket) { return claimPortExclusively(socket); }

long send(int socket, const void* bytes, std::size_t size) {
    return ::send(handle(socket), static_cast<const char*>(bytes), static_cast<int>(size), 0);
}

long receive(int socket, void* bytes, std::size_t size) {
    return ::recv(handle(socket), static_cast<char*>(bytes), static_cast<int>(size), 0);
}

long receiveFrom(int socket, void* bytes, std::size_t size, sockaddr* sender, socklen_t* senderLength) {
    return ::recvfrom(handle(socket), static_cast<char*>(bytes), static_cast<int>(size), 0, sender, senderLength);
}

long sendTo(int socket, const void* bytes, std::size_t size, const sockaddr* destination, socklen_t length) {
    return ::sendto(handle(socket), static_cast<const char*>(bytes), static_cast<int>(size), 0, destination, length);
}

// Winsock reads one datagram per call.
DatagramsRead multipleDatagramRead() { return nullptr; }

// Winsock's sets are a count and a list of sockets, not a bit per number.
std::vector<int> selectSetMembers(const fd_set& set, int /*highest*/) {
    std::vector<int> members;
    members.reserve(set.fd_count);
    for (u_int i = 0; i < set.fd_count && i < FD_SETSIZE; ++i) members.push_back(static_cast<int>(set.fd_array[i]));
    std::sort(members.begin(), members.end());
    return members;
}

pollfd pollEntry(int socket, short events) { return pollfd{handle(socket), events, 0}; }

int poll(pollfd* set, std::size_t count, int timeoutMilliseconds) {
    return ::WSAPoll(set, static_cast<ULONG>(count), timeoutMilliseconds);
}

}  // namespace peakwell::native_socket
