/*
 * Maps a request's method and path to a route by exact comparison, and frames one line of data as
 * a server-sent event.
 */
#include "core/web/web_request_route.hpp"

namespace peakwell {

WebRequestRoute routeWebRequest(std::string_view method, std::string_view path) {
    const bool isHead = method == "HEAD";
    // The method is checked first, so a POST to an unknown path gives methodNotAllowed, not
    // notFound.
    if (method != "GET" && !isHead) return WebRequestRoute::methodNotAllowed;
    if (path == "/") return WebRequestRoute::page;
    if (path == "/frames") return isHead ? WebRequestRoute::frameStreamHead : WebRequestRoute::frameStream;
    if (path == "/frame") return WebRequestRoute::currentFrame;
    return WebRequestRoute::notFound;
}

std::string serverSentEvent(std::string_view frameLine) {
    if (!frameLine.empty() && frameLine.back() == '\n') frameLine.remove_suffix(1);
    std::string event;
    // Eight is "data: " plus the two closing line feeds.
    event.reserve(frameLine.size() + 8);
    event.append("data: ").append(frameLine).append("\n\n");
    return event;
}

}  // namespace peakwell
