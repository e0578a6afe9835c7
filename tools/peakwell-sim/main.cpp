// peakwell-sim: a command-line stand-in for TotalMix FX's Global OSC output.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console_controls.hpp"
#include "core/platform/native_socket.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "mixer_simulator.hpp"
#include "sim_options.hpp"

namespace {

using peakwell::sim::ConsoleControls;
using peakwell::sim::MixerSimulator;
using peakwell::sim::SimOptions;

// Expects text that parseOptions has already accepted as a loopback address, so the conversion
// result is not looked at. Port and address are stored in network byte order, as the socket calls
// need them.
sockaddr_in socketAddress(const std::string& address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &result.sin_addr);
    return result;
}

// Builds the part of the banner that lists the channels, such as "8 inputs, 1 playback, 8
// outputs"; a count of 1 drops the plural s. The options must hold a count for every group, since
// at() throws for a missing one.
std::string describeChannels(const SimOptions& options) {
    std::ostringstream text;
    const char* names[] = {"input", "playback", "output"};
    for (auto group : peakwell::channel_group::allCases) {
        const int count = options.channels.at(group);
        if (group != peakwell::ChannelGroup::input) text << ", ";
        text << count << " " << names[peakwell::channel_group::index(group)] << (count == 1 ? "" : "s");
    }
    return text.str();
}

// Applies one line read from standard input; false when it is not a command.
bool runCommand(const std::string& line, MixerSimulator& simulator, peakwell::PollMainLoop& loop) {
    // The first word is the command and all that follows it is one argument, trimmed at both ends.
    // "device My Mixer" followed by a carriage return therefore gives "My Mixer", with the inner
    // space kept.
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words, rest);
    rest.erase(0, rest.find_first_not_of(" \t"));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();

    // A blank line counts as handled, so it brings no complaint about an unknown command.
    if (command.empty()) return true;
    if (command == "quit" && rest.empty()) {
        loop.stop();
    } else if (command == "levels" && (rest == "on" || rest == "off")) {
        simulator.setLevels(rest == "on");
    } else if (command == "silent" && (rest == "on" || rest == "off")) {
        simulator.setSilent(rest == "on");
    } else if (command == "connection" && (rest == "0" || rest == "1")) {
        simulator.setConnected(rest == "1");
    } else if (command == "device" && !rest.empty()) {
        simulator.setDevice(rest);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = peakwell::sim::parseOptions(arguments);
    // Help comes first because parseOptions leaves options empty for it, which would otherwise be
    // reported as an error.
    if (parsed.help) {
        std::cout << peakwell::sim::usageText();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "peakwell-sim: " << parsed.error << "\n"
                  << "Try 'peakwell-sim --help' for more information.\n";
        return 2;
    }
    const SimOptions& options = *parsed.options;

    namespace native_socket = peakwell::native_socket;
    // The socket must not block: the simulator reads it in a loop until a read fails, and a
    // blocking read would stop the timers too.
    const int socket = native_socket::open(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket < 0 || !native_socket::setNonBlocking(socket)) {
        std::cerr << "peakwell-sim: cannot open a UDP socket: " << native_socket::errorText(native_socket::lastError())
                  << "\n";
        // The error text is written before this, since closing could replace the last error.
        if (socket >= 0) native_socket::close(socket);
        return 1;
    }
    sockaddr_in local = socketAddress(options.from, options.incomingPort);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::cerr << "peakwell-sim: cannot bind " << options.from << ":" << options.incomingPort << ": "
                  << native_socket::errorText(native_socket::lastError()) << "\n";
        native_socket::close(socket);
        return 1;
    }
    // With --incoming-port 0 the system picks the port, so the real one is read back for the
    // banner.
    socklen_t length = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
    const std::uint16_t incomingPort = ntohs(local.sin_port);

    // The loop is declared before the simulator and the controls because both keep references to
    // it; locals are destroyed in reverse order, so the loop goes last.
    peakwell::PollMainLoop loop;
    MixerSimulator simulator(loop, options, socket, socketAddress(options.host, options.port), std::cout);

    ConsoleControls controls(
        loop, ConsoleControls::Handlers{
                  [&](ConsoleControls::Action action) {
                      switch (action) {
                          // Toggles flip the current state, which typed commands and the timers
                          // below change as well.
                          case ConsoleControls::Action::toggleLevels: simulator.setLevels(!simulator.levels()); break;
                          case ConsoleControls::Action::toggleSilent: simulator.setSilent(!simulator.silent()); break;
                          case ConsoleControls::Action::toggleConnection:
                              simulator.setConnected(!simulator.connected());
                              break;
                          case ConsoleControls::Action::quit: loop.stop(); break;
                      }
                  },
                  [&](const std::string& line) {
                      if (!runCommand(line, simulator, loop)) {
                          std::cerr << "peakwell-sim: unknown command '" << line
                                    << "' (commands: levels on|off, silent on|off, connection 0|1, device NAME, quit)"
                                    << std::endl;
                      }
                  },
              });
    // The constructor reports trouble through active() instead of throwing, so this has to be
    // checked before going on.
    if (!controls.active()) {
        std::cerr << "peakwell-sim: cannot install signal handlers: " << controls.problem() << "\n";
        native_socket::close(socket);
        return 1;
    }

    // Printed before start(), so that this is the first line and a calling program can read the
    // port from it; endl flushes it even into a pipe.
    std::cout << "peakwell-sim: taking requests on " << options.from << ":" << incomingPort << ", sending to "
              << options.host << ":" << options.port << std::endl;
    std::cout << "peakwell-sim: device \"" << options.device << "\", " << describeChannels(options) << ", "
              << options.rate << (options.rate == 1 ? " level update" : " level updates") << " per second"
              << (options.fixedLevels ? " (fixed levels)" : "") << (options.levels ? "" : ", levels off")
              << (options.connected ? "" : ", disconnected") << (options.silent ? ", silent" : "") << std::endl;
    simulator.start();

    peakwell::Observers observers;
    // The delayed changes use the same setters as the commands, so one that finds its state
    // already reached does nothing.
    if (options.noLevelsAfter) {
        observers.insert(loop.runAfter(*options.noLevelsAfter, [&] { simulator.setLevels(false); }));
    }
    if (options.silentAfter) {
        observers.insert(loop.runAfter(*options.silentAfter, [&] { simulator.setSilent(true); }));
    }
    if (options.duration) observers.insert(loop.runAfter(*options.duration, [&] { loop.stop(); }));

    if (options.commands) controls.readCommands();

    // Runs until something calls stop(): a quit command, an ending signal or the duration timer.
    loop.run();
    observers.clear();
    // The simulator does not own the socket, so it is closed here, once the loop has stopped.
    native_socket::close(socket);
    return 0;
}
