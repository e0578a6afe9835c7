#pragma once

#include <string_view>

namespace peakwell {

// The kind of computer the program runs on, as far as its texts tell the
// user about it. TotalMix FX runs on macOS and Windows only: on a Mac or a
// Windows PC it may run beside the program, and the texts lead with that
// setup and call the computer "this Mac" or "this PC"; on Linux the mixer
// always runs on another computer, and the texts lead with the network
// setup.
enum class HostPlatform { macOS, windows, gnuLinux };

namespace host_platform {

// The platform this build is for: the one place that asks the compiler.
inline constexpr HostPlatform current =
#if defined(__APPLE__)
    HostPlatform::macOS;
#elif defined(_WIN32)
    HostPlatform::windows;
#else
    HostPlatform::gnuLinux;
#endif

// The English noun for the computer the program runs on, as its users know
// it ("this Mac", "this PC", "this computer").
constexpr std::string_view computerNoun(HostPlatform platform) {
    switch (platform) {
        case HostPlatform::macOS: return "Mac";
        case HostPlatform::windows: return "PC";
        case HostPlatform::gnuLinux: return "computer";
    }
    return "computer";
}

// Whether TotalMix FX can run on the same computer as the program.
constexpr bool runsBesideTheMixer(HostPlatform platform) { return platform != HostPlatform::gnuLinux; }

}  // namespace host_platform
}  // namespace peakwell
