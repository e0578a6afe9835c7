#pragma once

#include <string>
#include <string_view>

namespace peakwell {

// What the page's server does with one request, decided from its method and
// path alone: nothing else of a request is ever read, and nothing of it is
// ever echoed back.
enum class WebRequestRoute {
    page,              // GET / : the meter page
    frameStream,       // GET /frames : the frames as server-sent events
    frameStreamHead,   // HEAD /frames : the stream's headers, no viewer
    currentFrame,      // GET /frame : the newest frame once, as JSON
    notFound,          // 404
    methodNotAllowed,  // 405
};

// GET and HEAD are the only methods; a query string is not part of `path`.
WebRequestRoute routeWebRequest(std::string_view method, std::string_view path);

// The methods the server answers, for the Allow header of a 405.
inline constexpr const char* webAllowedMethods = "GET, HEAD";

// One server-sent event carrying one frame line (with or without its line
// feed): "data: LINE\n\n". A frame line never holds a raw line feed, so it is
// always one data field.
std::string serverSentEvent(std::string_view frameLine);

// Sent once at the start of a stream: a browser that loses it tries again
// after this many milliseconds (its own default is about three seconds).
inline constexpr int webStreamRetryMilliseconds = 1000;

}  // namespace peakwell
