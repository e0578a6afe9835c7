#pragma once

#include <optional>
#include <string>
#include <vector>

namespace peakwell {

// What the program was asked to do on its command line.
struct LaunchOptions {
    enum class Action { run, help, version, startAtLogin, share, printUrl };

    Action action = Action::run;
    // Also start the stand-in mixer, so meters move without the mixer.
    bool demo = false;
    // With Action::startAtLogin: switch starting at login on or off;
    // nothing asks for the current state.
    std::optional<bool> startAtLogin;
    // With Action::share: switch sharing on or off; nothing asks for it.
    std::optional<bool> share;

    bool operator==(const LaunchOptions&) const = default;
};

// The options, or the message for a command line that is not understood.
struct ParsedLaunchOptions {
    std::optional<LaunchOptions> options;
    std::string error;
};

// --help wins over every other action; --start-at-login and --share over
// --version and --print-url (and the one given last of those two wins).
ParsedLaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments);

// The text --help prints; with the meter page's addresses while sharing is on.
std::string launchUsageText(const std::vector<std::string>& meterPageUrls = {});

}  // namespace peakwell
