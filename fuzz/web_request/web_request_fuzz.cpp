// The part of the meter page's request handling that is the program's own:
// the route chosen from a method and a path (the HTTP parsing itself is
// libmicrohttpd's), and the event that wraps a frame line. The input is
// "METHOD PATH"; the whole input is also taken as a frame line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/web/web_request_route.hpp"

using peakwell::WebRequestRoute;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto space = input.find(' ');
    const std::string_view method = input.substr(0, space);
    const std::string_view path = space == std::string_view::npos ? std::string_view() : input.substr(space + 1);

    const WebRequestRoute route = peakwell::routeWebRequest(method, path);
    const bool readOnly = method == "GET" || method == "HEAD";
    // Only GET and HEAD are ever answered with content, and only three paths exist.
    if (!readOnly && route != WebRequestRoute::methodNotAllowed) std::abort();
    if (readOnly && route == WebRequestRoute::methodNotAllowed) std::abort();
    if (route == WebRequestRoute::page && path != "/") std::abort();
    if ((route == WebRequestRoute::frameStream || route == WebRequestRoute::frameStreamHead) && path != "/frames") {
        std::abort();
    }
    if (route == WebRequestRoute::currentFrame && path != "/frame") std::abort();

    // One event per line: "data: " + the line + a blank line; a line without
    // a raw line feed never ends its event early.
    const std::string event = peakwell::serverSentEvent(input);
    if (event.rfind("data: ", 0) != 0 || event.size() < 8 || event.substr(event.size() - 2) != "\n\n") std::abort();
    const std::string_view line = input.empty() || input.back() != '\n' ? input : input.substr(0, input.size() - 1);
    if (line.find('\n') == std::string_view::npos && event.find("\n\n") != event.size() - 2) std::abort();
    return 0;
}
