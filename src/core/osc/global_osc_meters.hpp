#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/meters/channel_counts.hpp"
#include "core/meters/channel_group.hpp"
#include "core/meters/meter_reading.hpp"
#include "core/osc/osc_fader_request.hpp"
#include "core/osc/osc_message.hpp"
#include "core/osc/osc_packet_view.hpp"

namespace peakwell {

// Group -> left channel of a pair -> whether it is linked with the next one.
using StereoSettings = std::map<ChannelGroup, std::map<int, bool>>;

// What the mixer reports through its Global OSC output: level, peak and
// fader of every channel of the three groups, the linked stereo pairs, the
// device name and the connection flag. Each decoded message is applied by
// its address; the state is forgotten when the mixer falls silent; frames of
// readings (with peak decay) and fader-request decisions are computed on
// demand.
//
// A plain value: its owner serialises access. Times are seconds of the
// monotonic uptime clock, passed in with every operation.
class GlobalOSCMeters {
public:
    // Channel numbers in addresses run from 0 to this.
    static constexpr int highestChannel = 1023;
    // Silence after which activity (or the level stream) counts as stopped.
    static constexpr double silenceSeconds = 5.0;
    // Fader-request schedule: first and reset retry interval, its cap, and
    // the quiet probe's delay after the last activity and its spacing.
    static constexpr double firstRetryInterval = 4.0;
    static constexpr double longestRetryInterval = 60.0;
    static constexpr double quietProbeDelay = 4.0;
    static constexpr double quietProbeSpacing = 4.0;
    // A decaying peak at or below this snaps to the level.
    static constexpr double peakFloor = -60.0;

    explicit GlobalOSCMeters(long faderSubmix = 0);

    // Applies one message, read in place from a datagram received at `now`.
    void receive(const OSCMessageView& message, double now);

    // Advances peak decay and answers the readings to display, with the
    // faders of linked left channels copied to their right channels.
    ReadingsMap frame(double now);
    // The same, written over `frame` (whose storage is reused).
    void frame(double now, ReadingsMap& frame);

    // The device name, absent while the mixer reports itself disconnected.
    std::optional<std::string> activeDeviceName() const;
    // The mixer is active but has sent no level for 5 seconds.
    bool awaitingLevelChange() const { return awaitingLevelChange_; }

    // Decides which faders to request for the shown channel counts; absent
    // when nothing is to be sent. Updates the request schedule.
    std::optional<OSCFaderRequest> faderRequest(const ChannelCounts& counts, double now);

    // The earliest time at which a frame or a fader-request decision for
    // `counts` could differ from those just taken at `now`, with no message
    // arriving in between: `now` itself while a released peak falls, else
    // the next peak release, silence expiry or request deadline; absent when
    // nothing is due without a message.
    std::optional<double> nextChange(const ChannelCounts& counts, double now) const;

    // Read access to the state (diagnostics and tests).
    long faderSubmix() const { return faderSubmix_; }
    const ReadingsMap& readings() const { return readings_; }
    const StereoSettings& stereoSettings() const { return stereoSettings_; }
    std::optional<double> lastActivity() const { return lastActivity_; }
    std::optional<double> lastLevelPacket() const { return lastLevelPacket_; }
    std::optional<double> lastFrame() const { return lastFrame_; }
    const std::optional<std::string>& deviceName() const { return deviceName_; }
    std::optional<bool> connected() const { return connected_; }
    const std::optional<ChannelCounts>& requestedCounts() const { return requestedCounts_; }
    double nextMissingQuery() const { return nextMissingQuery_; }
    double retryInterval() const { return retryInterval_; }
    double nextQuietProbe() const { return nextQuietProbe_; }

private:
    // The one argument of a message, reduced to what the vocabulary uses.
    struct Argument {
        enum class Kind { string, float32, other } kind = Kind::other;
        std::string_view text;
        float value = 0;
    };
    void apply(std::string_view address, const Argument& argument, double now);
    void receiveDevice(std::string_view name, double now);
    void receiveLevel(std::string_view address, double level, double now);
    void receiveFader(std::string_view address, double db, double now);
    void receiveStereo(std::string_view address, bool isLinked, double now);
    void expire(double now);
    void resetMeterState();
    void forgetRequests();
    bool isLinkedLeft(ChannelGroup group, int channel) const;
    void addQuietProbe(OSCFaderRequest& request, const ChannelCounts& counts) const;

    long faderSubmix_;
    ReadingsMap readings_;
    StereoSettings stereoSettings_;
    std::optional<double> lastActivity_;
    std::optional<double> lastLevelPacket_;
    bool awaitingLevelChange_ = false;
    std::optional<double> lastFrame_;
    std::optional<std::string> deviceName_;
    std::optional<bool> connected_;
    std::optional<ChannelCounts> requestedCounts_;
    double nextMissingQuery_ = 0;
    double retryInterval_ = firstRetryInterval;
    double nextQuietProbe_ = 0;
};

}  // namespace peakwell
