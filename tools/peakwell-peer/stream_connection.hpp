#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/platform/main_loop.hpp"
#include "core/platform/native_socket.hpp"

namespace peakwell {

// A TCP client connection on the main loop that only reads: it connects to
// the first of several addresses that answers, then hands every chunk of
// received bytes to its owner until the stream ends.
class StreamConnection {
public:
    struct Address {
        sockaddr_storage storage{};
        socklen_t length = 0;
        std::string text;  // "127.0.0.1:50123", "[::1]:50123"
    };

    struct Handlers {
        std::function<void(const Address&)> connected;
        // No address could be reached; the text says why.
        std::function<void(const std::string&)> failed;
        std::function<void(std::string_view)> received;
        // End of stream (no text) or an error.
        std::function<void(const std::optional<std::string>&)> ended;
    };

    StreamConnection(MainLoop& loop, Handlers handlers);
    ~StreamConnection();
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    // Tries the addresses in turn, each for at most `timeout` seconds.
    void connect(std::vector<Address> addresses, double timeout);
    // Closes the socket at once; no handler runs afterwards.
    void close();

    // The addresses of HOST:PORT (numeric or a name), or why there are none.
    static std::variant<std::vector<Address>, std::string> resolve(const std::string& host, std::uint16_t port,
                                                                   int interfaceIndex = 0);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace peakwell
