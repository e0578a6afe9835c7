#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/osc/global_osc_meters.hpp"
#include "core/osc/osc_udp_listener.hpp"
#include "core/platform/clock.hpp"

namespace peakwell {

// Where the listener's queue meets the main thread. The listener hands every
// datagram and state report to the capture on its queue; the capture decodes
// the datagram, applies its messages to the meters it owns, counts accepted
// and rejected datagrams, and keeps one sample line per kind of OSC address
// for the diagnostics text. The receive monitor reads all of it on the main
// thread.
//
// One mutex guards all state. Decoding happens before it is taken, and
// nothing (no callback, no clock, no socket) is called while it is held.
class OSCPacketCapture {
public:
    // The most samples kept, and the size at which the sample memo is emptied.
    static constexpr std::size_t sampleLimit = 48;
    static constexpr std::size_t memoLimit = 512;
    // Sample keys are addresses cut to this many characters.
    static constexpr std::size_t sampleKeyCharacters = 120;
    // Keys longer than this (in UTF-8 bytes) are not memoised.
    static constexpr std::size_t memoKeyBytes = 512;
    // How many arguments, and how many characters of a string, an observation shows.
    static constexpr std::size_t observedArguments = 4;
    static constexpr std::size_t observedStringCharacters = 64;

    // One line of the diagnostics: the first address seen of an address
    // pattern, and the latest message to exactly that address.
    struct Sample {
        std::string address;
        std::string observation;
        bool operator==(const Sample&) const = default;
    };

    // What one tick of the receive monitor takes from the capture, all read
    // under the lock in one go.
    struct Snapshot {
        std::optional<std::string> diagnostics;  // when asked for
        std::optional<OSCUDPListener::State> listenerState;
        std::optional<double> lastPacket;
        // Only while the listener is ready; otherwise empty, absent and false.
        ReadingsMap readings;
        std::optional<std::string> deviceName;
        std::optional<OSCFaderRequest> request;
        bool awaitingLevelChange = false;
        // When the frame or the request decision could next differ without
        // a datagram (GlobalOSCMeters::nextChange); absent while not ready.
        std::optional<double> nextChange;
        // Counts every datagram and state report taken in; `sleep` compares it.
        std::uint64_t intake = 0;
    };

    // `clock` gives the arrival time of datagrams; it is read on the
    // listener's queue and must outlive the capture.
    OSCPacketCapture(long faderSubmix, const Clock& clock);
    OSCPacketCapture(const OSCPacketCapture&) = delete;
    OSCPacketCapture& operator=(const OSCPacketCapture&) = delete;

    // The datagram intake (the listener's onDatagram).
    void receiveDatagram(std::span<const std::uint8_t> datagram);
    // The state store (the listener's onState).
    void storeState(const OSCUDPListener::State& state);

    // The monitor's tick: when `withDiagnostics`, the diagnostics text; the
    // listener state and last packet time; and, while the listener is ready,
    // the frame, the active device name, the fader-request decision for
    // `counts` and the awaiting flag. The meters are left alone otherwise.
    Snapshot snapshot(double now, bool withDiagnostics, const ChannelCounts& counts);
    // The same, written over `snapshot`: its readings reuse the storage of
    // the frame it held, so a tick that keeps one snapshot allocates nothing.
    void snapshot(double now, bool withDiagnostics, const ChannelCounts& counts, Snapshot& snapshot);

    // Lets the monitor stop ticking: when nothing was taken in since the
    // snapshot whose `intake` is given, keeps `wake` and answers true; the
    // next datagram or state report then calls it once, on the listener's
    // queue, after the lock is released. Answers false (and keeps nothing)
    // when something arrived in between. A null `wake` forgets a kept one.
    bool sleep(std::uint64_t intake, std::function<void()> wake);

    // Read access, each under the lock (diagnostics and tests).
    std::string diagnosticsText() const;
    std::size_t accepted() const;
    std::size_t rejected() const;
    std::optional<double> lastPacket() const;
    std::optional<OSCUDPListener::State> listenerState() const;
    std::vector<Sample> samples() const;
    std::size_t sampleCount() const;
    std::size_t memoSize() const;
    GlobalOSCMeters meters() const;

    // The sample key of an address: the address, cut to its first 120
    // characters when it is longer than 120 bytes.
    static std::string_view sampleKey(std::string_view address);
    // The address pattern of a key: its non-empty pieces between "/", decimal
    // integers replaced by "#", joined by "/" (no leading "/").
    static std::string addressPattern(std::string_view key);
    // The sample line of a message: the key, then two spaces and its first
    // four arguments separated by ", " (", …" when there are more).
    static std::string observation(std::string_view key, const OSCMessage& message);
    static std::string observation(std::string_view key, const OSCMessageView& message);

private:
    // What to do with messages to one key: update sample `index`, or nothing.
    struct SampleTarget {
        std::optional<std::size_t> index;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    std::optional<std::size_t> sampleTarget(std::string_view key);  // under the lock
    std::string diagnosticsLocked() const;
    // Counts one datagram or state report (under the lock) and hands out the kept wake.
    std::function<void()> takeInLocked();

    mutable std::mutex lock_;
    const Clock& clock_;
    std::optional<OSCUDPListener::State> listenerState_;
    std::optional<double> lastPacket_;
    std::size_t accepted_ = 0;
    std::size_t rejected_ = 0;
    std::uint64_t intake_ = 0;
    std::function<void()> wake_;
    std::vector<Sample> samples_;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> sampleIndices_;
    std::unordered_map<std::string, SampleTarget, KeyHash, std::equal_to<>> sampleTargets_;
    GlobalOSCMeters meters_;
};

}  // namespace peakwell
