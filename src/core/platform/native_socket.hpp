#pragma once

// The system's socket API as the rest of the program uses it: the same
// headers' types (sockaddr_in, pollfd, ...) and a handful of calls whose form
// differs between systems, with one implementation per system (posix/,
// windows/). Sockets are plain ints everywhere: on Windows a SOCKET is a
// kernel handle, and those have 32 significant bits (the system keeps them
// so for 32-bit processes), so it converts to int and back without loss.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>
#endif

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace peakwell::native_socket {

// What a failed call left as its error (errno, or Winsock's own number).
int lastError();
// Sets it, for calls made in place of the system's (tests inject failures so).
void setLastError(int error);
// The system's text for an error number.
std::string errorText(int error);
// The text for a getaddrinfo() failure.
std::string lookupErrorText(int status);
// Kinds of errors the program tells apart.
bool wouldBlock(int error);   // a non-blocking call found nothing to do
bool interrupted(int error);  // a signal arrived first; try again
bool inProgress(int error);   // a non-blocking connect goes on
bool addressInUse(int error);
bool familyUnsupported(int error);  // no IPv6 on this system
// An accept() failure that concerns the one connection (gone before it was
// taken), not the listening socket.
bool acceptFailureIsTransient(int error);

// Readies the system's socket library for this process (once; later calls do
// nothing). Needed before name lookups; open() does it itself.
void startUp();
// The error a non-blocking connect ended with (0 when it succeeded).
int connectError(int socket);

// A new socket that child processes do not inherit (opening the first one
// also readies the system's socket library, once per process); -1 on
// failure. A datagram socket on Windows also ignores the "port unreachable"
// notices a send may bring back, which would otherwise fail the next read.
int open(int family, int type, int protocol);
// Accepts a waiting connection as a non-blocking socket that child processes
// do not inherit; -1 on failure.
int accept(int listening, sockaddr* address, socklen_t* length);
void close(int socket);
// Ends both directions of a connection without closing the socket: its owner
// sees the end on its next read or write and closes it then.
void shutDown(int socket);
// setsockopt() with an int value; false on failure.
bool setOption(int socket, int level, int name, int value);
bool setNonBlocking(int socket);
// Marks the socket so child processes do not inherit it.
bool setNotInherited(int socket);
// Binding the port afterwards succeeds only when no other socket holds it and
// no other socket can join it later (Windows lets a second program share a
// port unless the first asks for exclusive use; other systems share only with
// sockets that ask for it, so they need nothing here).
bool claimPortExclusively(int socket);
// A listening port kept across starts can be bound again at once after a
// quit, while the old connections wind down, and still by this user alone.
bool allowRebindAfterQuit(int socket);

// send() and recv() that never raise a signal for a closed peer.
long send(int socket, const void* bytes, std::size_t size);
long receive(int socket, void* bytes, std::size_t size);
// recvfrom() and sendto() for datagram sockets.
long receiveFrom(int socket, void* bytes, std::size_t size, sockaddr* sender, socklen_t* senderLength);
long sendTo(int socket, const void* bytes, std::size_t size, const sockaddr* destination, socklen_t length);

// One datagram of a read that takes several at once: the buffer it goes
// into, then its size and its sender.
struct DatagramSlot {
    std::uint8_t* bytes = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
    sockaddr_in sender{};
    socklen_t senderLength = 0;
};
// Reads what is queued on a datagram socket, one datagram per slot, in one
// call and without waiting: how many datagrams (at least one), or -1 with the
// error in lastError() (a would-block error when none was queued).
using DatagramsRead = long (*)(int socket, std::span<DatagramSlot> slots);
// The system's call for that (Linux's recvmmsg), or null where it has none;
// there datagrams are read one at a time with receiveFrom().
DatagramsRead multipleDatagramRead();
// The sockets in a select() set, in ascending order; `highest` is the
// highest that may be in it (select()'s first argument less one; Windows
// keeps a list and ignores it).
std::vector<int> selectSetMembers(const fd_set& set, int highest);

// One entry of a poll set (the fd member's type differs between systems).
pollfd pollEntry(int socket, short events);
// poll() over sockets; the same answers as poll(). The set must not be empty.
int poll(pollfd* set, std::size_t count, int timeoutMilliseconds);

}  // namespace peakwell::native_socket
