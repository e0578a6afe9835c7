#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace peakwell {

// Sends `request` to the program listening on the Unix stream socket at
// `path` and reads its answer until it closes the connection. Nothing when
// no one listens there or no whole answer comes within `seconds`.
std::optional<std::string> requestOverLocalSocket(const std::string& path, std::string_view request, double seconds);

}  // namespace peakwell
