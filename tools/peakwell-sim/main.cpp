// peakwell-sim: a command-line stand-in for TotalMix FX's Global OSC output.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/poll_main_loop.hpp"
#include "mixer_simulator.hpp"
#include "sim_options.hpp"

namespace {

using peakwell::sim::MixerSimulator;
using peakwell::sim::SimOptions;

// The write end of the signal pipe. A signal handler can only reach the
// loop through something like this; it is written once, before any handler
// is installed.
volatile sig_atomic_t signalPipeWriteEnd = -1;

extern "C" void forwardSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipeWriteEnd, &byte, 1);
    errno = saved;
}

bool installSignalHandlers(int pipe[2]) {
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    signalPipeWriteEnd = pipe[1];
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGUSR1, SIGUSR2, SIGHUP, SIGINT, SIGTERM}) {
        if (::sigaction(number, &action, nullptr) != 0) return false;
    }
    return true;
}

sockaddr_in socketAddress(const std::string& address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &result.sin_addr);
    return result;
}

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
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words, rest);
    rest.erase(0, rest.find_first_not_of(" \t"));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();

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

    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket < 0) {
        std::cerr << "peakwell-sim: cannot open a UDP socket: " << std::strerror(errno) << "\n";
        return 1;
    }
    sockaddr_in local = socketAddress(options.from, options.incomingPort);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::cerr << "peakwell-sim: cannot bind " << options.from << ":" << options.incomingPort << ": "
                  << std::strerror(errno) << "\n";
        ::close(socket);
        return 1;
    }
    socklen_t length = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
    const std::uint16_t incomingPort = ntohs(local.sin_port);

    int signalPipe[2] = {-1, -1};
    if (!installSignalHandlers(signalPipe)) {
        std::cerr << "peakwell-sim: cannot install signal handlers: " << std::strerror(errno) << "\n";
        ::close(socket);
        return 1;
    }

    std::cout << "peakwell-sim: taking requests on " << options.from << ":" << incomingPort << ", sending to "
              << options.host << ":" << options.port << std::endl;
    std::cout << "peakwell-sim: device \"" << options.device << "\", " << describeChannels(options) << ", "
              << options.rate << (options.rate == 1 ? " level update" : " level updates") << " per second"
              << (options.fixedLevels ? " (fixed levels)" : "") << (options.levels ? "" : ", levels off")
              << (options.connected ? "" : ", disconnected") << (options.silent ? ", silent" : "") << std::endl;

    peakwell::PollMainLoop loop;
    MixerSimulator simulator(loop, options, socket, socketAddress(options.host, options.port), std::cout);
    simulator.start();

    peakwell::Observers observers;
    observers.insert(loop.watchReadable(signalPipe[0], [&] {
        unsigned char number = 0;
        while (::read(signalPipe[0], &number, 1) == 1) {
            switch (number) {
                case SIGUSR1: simulator.setLevels(!simulator.levels()); break;
                case SIGUSR2: simulator.setSilent(!simulator.silent()); break;
                case SIGHUP: simulator.setConnected(!simulator.connected()); break;
                default: loop.stop(); break;
            }
        }
    }));
    if (options.noLevelsAfter) {
        observers.insert(loop.runAfter(*options.noLevelsAfter, [&] { simulator.setLevels(false); }));
    }
    if (options.silentAfter) {
        observers.insert(loop.runAfter(*options.silentAfter, [&] { simulator.setSilent(true); }));
    }
    if (options.duration) observers.insert(loop.runAfter(*options.duration, [&] { loop.stop(); }));

    std::string pending;
    peakwell::Cancellable commandWatch;
    if (options.commands) {
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        commandWatch = loop.watchReadable(STDIN_FILENO, [&] {
            char chunk[512];
            const auto count = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
                loop.post([&] { commandWatch.cancel(); });  // end of input: keep running without commands
                return;
            }
            if (count < 0) return;
            pending.append(chunk, static_cast<std::size_t>(count));
            for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
                const std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (!runCommand(line, simulator, loop)) {
                    std::cerr << "peakwell-sim: unknown command '" << line
                              << "' (commands: levels on|off, silent on|off, connection 0|1, device NAME, quit)"
                              << std::endl;
                }
            }
        });
    }

    loop.run();
    commandWatch.cancel();
    observers.clear();
    ::close(socket);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return 0;
}
