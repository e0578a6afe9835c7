#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/meters/channel_group.hpp"

namespace peakwell::sim {

// Everything the stand-in mixer can be told on its command line.
struct SimOptions {
    std::string host = "127.0.0.1";     // where the program listens (loopback only)
    std::uint16_t port = 9001;          // the program's receive port
    std::string from = "127.0.0.1";     // this stand-in's own address (loopback only)
    std::uint16_t incomingPort = 7001;  // where this stand-in takes requests; 0: any free port
    std::map<ChannelGroup, int> channels{
        {ChannelGroup::input, 8}, {ChannelGroup::playback, 8}, {ChannelGroup::output, 8}};
    double rate = 30.0;           // level updates per second
    double statusInterval = 1.0;  // seconds between status messages
    std::string device = "Peakwell Sim";
    std::map<ChannelGroup, std::set<int>> stereo{{ChannelGroup::input, {0}}, {ChannelGroup::output, {0}}};
    bool levels = true;
    bool fixedLevels = false;
    bool connected = true;
    bool silent = false;
    std::optional<double> noLevelsAfter;
    std::optional<double> silentAfter;
    std::optional<double> duration;
    bool verbose = false;
    bool commands = false;
};

// The outcome of reading the command line: options to run with, a request
// for the help text, or an error message (without the program name).
struct ParsedOptions {
    std::optional<SimOptions> options;
    bool help = false;
    std::string error;
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// The help text printed by --help.
std::string usageText();

// Channel counts and numbers the mixer's addresses allow.
inline constexpr int maximumChannels = 1024;

}  // namespace peakwell::sim
