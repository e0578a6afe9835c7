#pragma once

#include <array>
#include <string>
#include <string_view>

namespace peakwell {

// SHA-256 of a text, for the hashes a Content-Security-Policy names.
std::array<unsigned char, 32> sha256Digest(std::string_view text);

// Standard base64 (with padding) of some bytes.
std::string base64Text(std::string_view bytes);

}  // namespace peakwell
