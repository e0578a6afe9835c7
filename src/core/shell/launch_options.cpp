#include "core/shell/launch_options.hpp"

namespace peakwell {

ParsedLaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            options.action = LaunchOptions::Action::help;
        } else if (argument == "--version") {
            if (options.action == LaunchOptions::Action::run) options.action = LaunchOptions::Action::version;
        } else if (argument == "--demo") {
            options.demo = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return {std::nullopt, "unknown option '" + argument + "' (try --help)"};
        } else {
            return {std::nullopt, "unexpected argument '" + argument + "' (try --help)"};
        }
    }
    return {options, {}};
}

std::string launchUsageText() {
    return "Usage: peakwell [--demo]\n"
           "\n"
           "Shows the live channel meters of TotalMix FX: a floating meter window,\n"
           "mini meters in the system tray and, when switched on, a stream for\n"
           "companion apps on the local network. TotalMix FX must send its meters\n"
           "over OSC (\"Global OSC\" with \"Send Level Data\") to this computer.\n"
           "\n"
           "Options:\n"
           "  --demo      also start peakwell-sim, a stand-in mixer on this computer,\n"
           "              so the meters move without TotalMix FX (stopped at quit)\n"
           "  --version   print the version and exit\n"
           "  -h, --help  print this help and exit\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/peakwell/defaults.json\n"
           "(else ~/.config/peakwell/defaults.json).\n";
}

}  // namespace peakwell
