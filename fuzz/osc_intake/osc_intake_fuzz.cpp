// Fuzzes the OSC intake behind the socket: datagrams go through the packet
// capture (in-place decoding, meter state, samples), the monitor's tick (the
// frame, the fader-request decision, the diagnostics text) and the request
// validation, with the clock moving by fuzzed steps.
//
// Input: a fader submix byte, then records of
//   step   1 byte   the clock moves by step * 0.05 s
//   kind   1 byte   low 2 bits: 0 datagram, 1 tick, 2 listener ready, 3 listener failed
//   datagram: length (2 bytes, big-endian) and that many bytes (fewer at the end of the input)
//   tick:     three channel counts (input, playback, output), each byte % 32;
//             bit 2 of kind also builds the diagnostics text
//
// The same messages are also applied to a second meter value through the
// owned-message path; both must agree on every frame and request.
//
// Inputs are limited to 1024 bytes unless -max_len is given: a few records
// reach every rule, and short inputs keep the executions fast. For the same
// reason the entropic power schedule is off unless -entropic is given (it
// doubled the time per execution here without finding more), and
// AddressSanitizer keeps a smaller quarantine of freed memory and shorter
// allocation stacks by default (ASAN_OPTIONS overrides both).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/osc/global_osc_meters.hpp"
#include "core/osc/osc_fader_request.hpp"
#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_packet_capture.hpp"

namespace {

using namespace peakwell;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "osc_intake: %s\n", what);
        std::abort();
    }
}

void checkFrame(const ReadingsMap& frame) {
    for (const auto& [group, channels] : frame) {
        check(!channels.empty(), "empty group in a frame");
        for (const auto& [channel, reading] : channels) {
            check(channel >= 0 && channel <= GlobalOSCMeters::highestChannel, "channel out of range");
            check(reading.level.has_value() == reading.peak.has_value(), "level without peak");
            if (reading.level) check(*reading.peak >= *reading.level, "peak below level");
        }
    }
}

}  // namespace

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4:malloc_context_size=2"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static char maxLen[] = "-max_len=1024";
    static char entropic[] = "-entropic=0";
    static std::vector<char*> arguments;  // lives for the whole run, as libFuzzer requires
    arguments.assign(*argv, *argv + *argc);
    const auto given = [&](const char* flag) {
        for (int i = 1; i < *argc; ++i) {
            if (std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0) return true;
        }
        return false;
    };
    if (!given("-max_len=")) arguments.push_back(maxLen);
    if (!given("-entropic=")) arguments.push_back(entropic);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const long submix = data[0] % 32;
    std::size_t position = 1;

    ManualClock clock(1000.0);
    OSCPacketCapture capture(submix, clock);
    GlobalOSCMeters twin(submix);
    capture.storeState(OSCUDPListener::State::ready());
    bool ready = true;

    while (position + 2 <= size) {
        clock.advance(data[position] * 0.05);
        const int kind = data[position + 1] & 3;
        const std::uint8_t kindByte = data[position + 1];
        position += 2;
        const double now = clock.now();

        if (kind == 0) {
            std::size_t length = 0;
            if (position + 2 <= size) length = (std::size_t(data[position]) << 8) | data[position + 1];
            position = std::min(position + 2, size);
            length = std::min(length, size - position);
            const std::span<const std::uint8_t> bytes(data + position, length);
            position += length;

            const std::size_t acceptedBefore = capture.accepted();
            capture.receiveDatagram(bytes);
            const auto messages = OSCPacket::decode(bytes);
            const bool accepted = messages && !messages->empty();
            check(capture.accepted() == acceptedBefore + (accepted ? 1 : 0), "accepted count");
            if (accepted) {
                check(capture.lastPacket() == now, "last packet time");
                // The twin reads each decoded message again from a datagram of its own.
                for (const OSCMessage& message : *messages) {
                    const auto encoded = OSCPacket::encode(message);
                    check(encoded.has_value(), "a decoded message does not encode");
                    if (const auto single = OSCPacketView::parse(*encoded)) {
                        for (const OSCMessageView& view : *single) twin.receive(view, now);
                    }
                }
            }
        } else if (kind == 1) {
            ChannelCounts counts;
            for (ChannelGroup group : channel_group::allCases) {
                if (position < size) counts[group] = data[position++] % 32;
            }
            const bool withDiagnostics = (kindByte & 4) != 0;
            const auto snapshot = capture.snapshot(now, withDiagnostics, counts);
            check(snapshot.listenerState.has_value(), "listener state lost");
            check(snapshot.diagnostics.has_value() == withDiagnostics, "diagnostics built when not asked");
            if (!ready) {
                check(snapshot.readings.empty() && !snapshot.request, "meters used while not ready");
                continue;
            }
            checkFrame(snapshot.readings);
            check(snapshot.readings == twin.frame(now), "frame differs between decoding paths");
            const auto request = twin.faderRequest(counts, now);
            check(snapshot.request == request, "request differs between decoding paths");
            check(snapshot.deviceName == twin.activeDeviceName(), "device name differs");
            if (request) {
                check(!request->isEmpty(), "empty request decided");
                check(request->isSendable(7001), "decided request is not sendable");
                // Every address has one of two shapes, channel or submix,
                // built from checked numbers: the first and the last stand
                // for all of them.
                const auto addresses = request->addresses();
                check(!addresses.empty(), "request without addresses");
                for (const std::string* address : {&addresses.front(), &addresses.back()}) {
                    check(OSCPacket::encode(OSCFaderRequest::message(*address)).has_value(), "request not encodable");
                }
            }
            check(capture.sampleCount() <= OSCPacketCapture::sampleLimit, "too many samples");
            check(capture.memoSize() <= OSCPacketCapture::memoLimit, "memo too large");
        } else {
            ready = kind == 2;
            capture.storeState(ready ? OSCUDPListener::State::ready()
                                     : OSCUDPListener::State::failed("Reading a UDP datagram failed. "));
        }
    }
    return 0;
}
