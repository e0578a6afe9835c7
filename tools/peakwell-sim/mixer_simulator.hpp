#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/osc/osc_message.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/native_socket.hpp"
#include "core/osc/osc_bundle_writer.hpp"
#include "sim_options.hpp"

namespace peakwell::sim {

// The stand-in mixer: on a main loop, it sends status and level bundles from
// its socket to the program and answers the program's fader requests.
class MixerSimulator {
public:
    // `socket` is bound already and stays owned by the caller; `destination`
    // is the program's receive address (a loopback address).
    MixerSimulator(MainLoop& loop, SimOptions options, int socket, sockaddr_in destination, std::ostream& log);

    // Sends the first status, schedules the level and status timers and
    // starts taking requests.
    void start();

    void setLevels(bool on);
    void setSilent(bool on);
    void setConnected(bool connected);
    void setDevice(std::string name);
    bool levels() const { return options_.levels; }
    bool silent() const { return options_.silent; }
    bool connected() const { return options_.connected; }

    // The level channel `n` of `group` sends at `time` seconds after start.
    static float level(const SimOptions& options, ChannelGroup group, int channel, double time);
    // The answers to one request message; empty for anything else.
    static std::vector<OSCMessage> answers(const SimOptions& options, const OSCMessage& request);

private:
    void sendStatus();
    void sendLevels();
    void sendStereo();
    void receiveRequests();
    void send(const std::vector<OSCMessage>& messages);
    void note(const std::string& line);

    MainLoop& loop_;
    SimOptions options_;
    int socket_;
    sockaddr_in destination_;
    std::ostream& log_;
    OSCBundleWriter writer_;
    double startTime_ = 0;
    std::vector<std::uint8_t> buffer_;
    Cancellable levelTimer_;
    Cancellable statusTimer_;
    Cancellable requestWatch_;
};

}  // namespace peakwell::sim
