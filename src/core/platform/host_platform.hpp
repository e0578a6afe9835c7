#pragma once

#include <string_view>

namespace peakwell {

// The kind of computer the program runs on, as far as its texts tell the
// user about it. On a Mac, TotalMix FX may run on the same computer and the
// texts call it "this Mac"; elsewhere the mixer runs on a Mac or a Windows PC
// on the network, and the texts speak of "this computer" and say how to
// reach the mixer over the network.
enum class HostPlatform { macOS, otherSystem };

namespace host_platform {

// The platform this build is for: the one place that asks the compiler.
inline constexpr HostPlatform current =
#ifdef __APPLE__
    HostPlatform::macOS;
#else
    HostPlatform::otherSystem;
#endif

// The English noun for the computer the program runs on ("this Mac",
// "this computer").
constexpr std::string_view computerNoun(HostPlatform platform) {
    return platform == HostPlatform::macOS ? "Mac" : "computer";
}

}  // namespace host_platform
}  // namespace peakwell
