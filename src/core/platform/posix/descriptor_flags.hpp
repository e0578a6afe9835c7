#pragma once

#include <sys/socket.h>

#include <cstddef>

// New descriptors as the program wants them on Unix systems: never inherited
// by child processes (close-on-exec), non-blocking where said, and sockets
// that never raise SIGPIPE when the peer has gone. Linux gives each in the
// call that makes the descriptor (accept4, pipe2, SOCK_CLOEXEC,
// MSG_NOSIGNAL); other systems set them right after (fcntl, SO_NOSIGPIPE).
// CMake builds one of the two forms (posix/linux/, posix/portable/); the
// PEAKWELL_PORTABLE option builds the portable one on Linux too, so the
// tests run the code a Mac runs.
namespace peakwell::descriptor_flags {

// socket() with close-on-exec; -1 on failure (errno set).
int newSocket(int family, int type, int protocol);
// accept() giving a non-blocking, close-on-exec socket; -1 on failure.
int acceptConnection(int listening, sockaddr* address, socklen_t* length);
// pipe() with both ends non-blocking and close-on-exec; false on failure.
bool newPipe(int (&ends)[2]);
// The flags send() needs beside `flags` so a peer that has gone gives EPIPE
// rather than a signal (none where the socket itself was told so).
int sendFlags(int flags);

}  // namespace peakwell::descriptor_flags
