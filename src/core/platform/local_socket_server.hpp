#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Answers one-line requests on a Unix stream socket, the counterpart of
// requestOverLocalSocket(): a connection sends one line, ending in "\n", of
// at most `maximumLine` bytes; the answer is sent and the connection closed.
// A connection that closes early, or sends more without ending its line, is
// closed without an answer. Everything runs on the main loop, so the program
// needs no toolkit's networking for it. Only the user may connect (the file
// is made readable and writable by its owner alone).
class LocalSocketServer {
public:
    static constexpr std::size_t maximumLine = 64;
    // Given the line with its "\n"; what it returns is the answer (may be empty).
    using Responder = std::function<std::string(std::string_view line)>;

    // Listens at `path`, replacing a socket file left there (the caller
    // holds whatever makes it the only listener). Nothing when the socket
    // cannot be made.
    static std::unique_ptr<LocalSocketServer> listen(MainLoop& loop, const std::string& path, Responder respond);

    ~LocalSocketServer();
    LocalSocketServer(const LocalSocketServer&) = delete;
    LocalSocketServer& operator=(const LocalSocketServer&) = delete;

    // Connections accepted and not yet answered or closed.
    std::size_t openConnections() const { return connections_.size(); }

private:
    LocalSocketServer(MainLoop& loop, int fd, Responder respond);
    void accept();
    void read(int fd);
    void close(int fd);

    struct Connection {
        std::string received;
        Cancellable watch;
    };
    MainLoop& loop_;
    int fd_;
    Responder respond_;
    Cancellable acceptWatch_;
    std::map<int, Connection> connections_;
};

}  // namespace peakwell
