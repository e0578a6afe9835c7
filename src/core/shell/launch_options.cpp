#include "core/shell/launch_options.hpp"

namespace peakwell {

namespace {

// "on" or "off"; nothing for anything else.
std::optional<bool> switchValue(const std::string& word) {
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

}  // namespace

ParsedLaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    bool startAtLoginGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.action = LaunchOptions::Action::help;
        } else if (argument == "--version") {
            if (options.action == LaunchOptions::Action::run) options.action = LaunchOptions::Action::version;
        } else if (argument == "--print-url") {
            if (options.action == LaunchOptions::Action::run) options.action = LaunchOptions::Action::printUrl;
        } else if (argument == "--demo") {
            options.demo = true;
        } else if (argument == "--start-at-login" || argument.rfind("--start-at-login=", 0) == 0) {
            // The value is optional: the next word is it unless it is another option.
            std::optional<std::string> word;
            if (const auto equals = argument.find('='); equals != std::string::npos) {
                word = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size() && (arguments[i + 1].empty() || arguments[i + 1][0] != '-')) {
                word = arguments[++i];
            }
            if (startAtLoginGiven) return {std::nullopt, "--start-at-login is given more than once"};
            startAtLoginGiven = true;
            if (word) {
                options.startAtLogin = switchValue(*word);
                if (!options.startAtLogin) {
                    return {std::nullopt, "--start-at-login takes 'on' or 'off', not '" + *word + "'"};
                }
            }
            if (options.action != LaunchOptions::Action::help) options.action = LaunchOptions::Action::startAtLogin;
        } else if (!argument.empty() && argument[0] == '-') {
            return {std::nullopt, "unknown option '" + argument + "' (try --help)"};
        } else {
            return {std::nullopt, "unexpected argument '" + argument + "' (try --help)"};
        }
    }
    return {options, {}};
}

std::string launchUsageText(const std::vector<std::string>& meterPageUrls) {
    std::string pageText;
    if (!meterPageUrls.empty()) {
        pageText = "\nSharing is on: the meters are also in any browser on the local network at\n";
        for (const auto& url : meterPageUrls) pageText += "  " + url + "\n";
    }
    return "Usage: peakwell [--demo]\n"
           "       peakwell --start-at-login [on|off]\n"
           "       peakwell --print-url\n"
           "\n"
           "Shows the live channel meters of TotalMix FX: a floating meter window,\n"
           "mini meters in the system tray and, when switched on, a stream for\n"
           "companion apps on the local network. TotalMix FX must send its meters\n"
           "over OSC (\"Global OSC\" with \"Send Level Data\") to this computer.\n"
           "\n"
           "Options:\n"
           "  --demo      also start peakwell-sim, a stand-in mixer on this computer,\n"
           "              so the meters move without TotalMix FX (stopped at quit)\n"
           "  --start-at-login [on|off]\n"
           "              start Peakwell when you log in (on) or no longer (off), or\n"
           "              without a value print whether it does, then exit; the\n"
           "              entry is $XDG_CONFIG_HOME/autostart/peakwell.desktop\n"
           "              (else ~/.config/autostart/peakwell.desktop)\n"
           "  --print-url print where a browser finds the meters while sharing is on\n"
           "              (\"Share Meters with Mobile\"), then exit\n"
           "  --version   print the version and exit\n"
           "  -h, --help  print this help and exit\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/peakwell/defaults.json\n"
           "(else ~/.config/peakwell/defaults.json).\n" +
           pageText +
           "\n"
           "Exit status: 0 on success; 1 when the start-at-login entry cannot be\n"
           "read or written, a running Peakwell does not answer, or --print-url is\n"
           "asked while sharing is off; 2 for a command line that is not understood.\n";
}

}  // namespace peakwell
