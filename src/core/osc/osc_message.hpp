#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace peakwell {

// One typed OSC argument. The alternatives are in the codec's case order:
// int32, int64, float32, float64, string, blob, bool, null, impulse.
struct OSCNull {
    bool operator==(const OSCNull&) const = default;
};
struct OSCImpulse {
    bool operator==(const OSCImpulse&) const = default;
};
using OSCBlob = std::vector<std::uint8_t>;

using OSCArgument =
    std::variant<std::int32_t, std::int64_t, float, double, std::string, OSCBlob, bool, OSCNull, OSCImpulse>;

// A decoded OSC message: its address (compared literally, never as a
// pattern) and its arguments in order.
struct OSCMessage {
    std::string address;
    std::vector<OSCArgument> arguments;
    bool operator==(const OSCMessage&) const = default;
};

}  // namespace peakwell
