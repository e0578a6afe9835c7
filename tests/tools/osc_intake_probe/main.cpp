// osc-intake-probe PORT COUNT SECONDS: receives on 127.0.0.1:PORT through the
// program's own UDP listener until COUNT datagrams that decode as OSC have
// come (exit 0) or SECONDS have passed (exit 1). Prints "ready" once the
// port is bound, then what came: the count and the device name the mixer
// announced. Lets a test drive the intake of one build from another system's
// build (the stand-in mixer under Wine, say).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_udp_listener.hpp"

using namespace peakwell;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: osc-intake-probe PORT COUNT SECONDS\n");
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int wanted = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);

    std::mutex mutex;
    std::condition_variable changed;
    int received = 0;
    std::string device;
    std::optional<OSCUDPListener::State> state;

    auto listener = OSCUDPListener::create();
    listener->start(
        port, "127.0.0.1",
        [&](std::span<const std::uint8_t> bytes) {
            const auto messages = OSCPacket::decode(bytes);
            if (!messages) return;
            std::lock_guard lock(mutex);
            ++received;
            for (const auto& message : *messages) {
                if (message.address != "/status/device" || message.arguments.empty()) continue;
                if (const auto* name = std::get_if<std::string>(&message.arguments.front())) device = *name;
            }
            changed.notify_all();
        },
        [&](const OSCUDPListener::State& reported) {
            std::lock_guard lock(mutex);
            state = reported;
            changed.notify_all();
        });

    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return state.has_value(); });
    if (!state || state->isFailed()) {
        std::fprintf(stderr, "osc-intake-probe: %s\n", state ? state->message.c_str() : "the listener did not start");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const bool enough = changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return received >= wanted; });
    std::printf("received %d OSC datagrams from device \"%s\"\n", received, device.c_str());
    return enough ? 0 : 1;
}
