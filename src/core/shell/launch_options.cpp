/*
 * Turns the command-line words into one LaunchOptions value or an error text, and builds the help
 * text. Parsing is a single pass from left to right that stops at the first word it cannot accept.
 * One action comes out of it: help outranks the rest, and the on/off options outrank --version and
 * --print-url. Options with an on/off value are described in a small table, so their spelling,
 * duplicate check and storage share one path.
 */
#include "core/shell/launch_options.hpp"

#include <algorithm>

namespace peakwell {

namespace {

// "on" or "off"; nothing for anything else.
std::optional<bool> switchValue(const std::string& word) {
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

// An option with an optional on/off value (`--share`, `--share on`,
// `--share=off`): the value is the next word unless that is another option.
struct SwitchOption {
    const char* name;
    LaunchOptions::Action action;
    // A pointer to member, so the parser can store the value in the right field without knowing
    // which option it handles.
    std::optional<bool> LaunchOptions::*value;
};

constexpr SwitchOption switchOptions[] = {
    {"--start-at-login", LaunchOptions::Action::startAtLogin, &LaunchOptions::startAtLogin},
    {"--share", LaunchOptions::Action::share, &LaunchOptions::share},
};

}  // namespace

ParsedLaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    std::vector<const char*> given;
    // An index is used because an on/off option may also consume the word after it.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const SwitchOption* switchOption = nullptr;
        for (const auto& candidate : switchOptions) {
            const std::string name = candidate.name;
            // The equals sign is part of the prefix test: "--share=off" matches, while "--shared"
            // does not and ends up as an unknown option.
            if (argument == name || argument.rfind(name + "=", 0) == 0) switchOption = &candidate;
        }
        if (argument == "--help" || argument == "-h") {
            options.action = LaunchOptions::Action::help;
        } else if (argument == "--version") {
            // Takes effect only while no other action is chosen, so of --version and --print-url
            // the first one given counts.
            if (options.action == LaunchOptions::Action::run) options.action = LaunchOptions::Action::version;
        } else if (argument == "--print-url") {
            if (options.action == LaunchOptions::Action::run) options.action = LaunchOptions::Action::printUrl;
        } else if (argument == "--demo") {
            options.demo = true;
        } else if (switchOption) {
            const std::string name = switchOption->name;
            std::optional<std::string> word;
            if (const auto equals = argument.find('='); equals != std::string::npos) {
                word = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size() && (arguments[i + 1].empty() || arguments[i + 1][0] != '-')) {
                // The increment skips the consumed word. "--share --demo" leaves the value unset
                // and handles --demo next, while "--share ''" takes the empty word and is then
                // rejected.
                word = arguments[++i];
            }
            // This compares pointers, not text, which holds because each stored name comes from
            // the same entry of switchOptions.
            if (std::find(given.begin(), given.end(), switchOption->name) != given.end()) {
                return {std::nullopt, name + " is given more than once"};
            }
            given.push_back(switchOption->name);
            // Without a word the field stays empty, which tells a request to print the setting
            // from one to change it.
            if (word) {
                options.*(switchOption->value) = switchValue(*word);
                if (!(options.*(switchOption->value))) {
                    // The message quotes the rejected word: "--share=yes" gives "--share takes
                    // 'on' or 'off', not 'yes'".
                    return {std::nullopt, name + " takes 'on' or 'off', not '" + *word + "'"};
                }
            }
            // Replaces any action but help, so "--version --share on" shares. With both on/off
            // options the later one sets the action, though both values are stored.
            if (options.action != LaunchOptions::Action::help) options.action = switchOption->action;
        } else if (!argument.empty() && argument[0] == '-') {
            // An error discards everything parsed so far, even an earlier --help.
            return {std::nullopt, "unknown option '" + argument + "' (try --help)"};
        } else {
            return {std::nullopt, "unexpected argument '" + argument + "' (try --help)"};
        }
    }
    // Success carries options and an empty error text; the failing returns carry no options and a
    // message.
    return {options, {}};
}

std::string launchUsageText(const std::vector<std::string>& meterPageUrls) {
    std::string pageText;
    // With no addresses the sharing paragraph is left out entirely; otherwise each address gets
    // its own indented line.
    if (!meterPageUrls.empty()) {
        pageText = "\nSharing is on: the meters are also in any browser on the local network at\n";
        for (const auto& url : meterPageUrls) pageText += "  " + url + "\n";
    }
    return "Usage: peakwell [--demo]\n"
           "       peakwell --start-at-login [on|off]\n"
           "       peakwell --share [on|off]\n"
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
           "  --share [on|off]\n"
           "              share the meters with companion apps and browsers on the\n"
           "              local network (on) or not (off), as \"Share Meters with\n"
           "              Mobile\" does, or without a value print whether it does,\n"
           "              then exit; a running Peakwell follows at once\n"
           "  --print-url print where a browser finds the meters while sharing is on\n"
           "              (\"Share Meters with Mobile\"), and what sharing is doing,\n"
           "              then exit\n"
           "  --version   print the version and exit\n"
           "  -h, --help  print this help and exit\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/peakwell/defaults.json\n"
           "(else ~/.config/peakwell/defaults.json).\n" +
           pageText +
           "\n"
           "Exit status: 0 on success; 1 when the start-at-login entry or the\n"
           "sharing choice cannot be read or written, a running Peakwell does not\n"
           "answer, or --print-url is asked while sharing is off or the page is not\n"
           "served; 2 for a command line that is not understood.\n";
}

}  // namespace peakwell
