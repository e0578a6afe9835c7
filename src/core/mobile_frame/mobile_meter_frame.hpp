#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/meters/meter_reading.hpp"
#include "core/mobile_frame/mobile_meter_group.hpp"
#include "core/mobile_frame/mobile_meter_protocol.hpp"

namespace peakwell {

// One snapshot of the meters as it travels to mobile peers: one JSON object
// on one line. The same type serves the writing and the reading side.
// Equality is field by field; a NaN never equals anything.
struct MobileMeterFrame {
    // The only failure of takeLatest: a line, complete or not, longer than
    // MobileMeterProtocol::maximumLineBytes.
    enum class FramingError { oversizedLine };

    // What takeLatest found: a frame, nothing, or a framing error.
    struct Latest;

    // One visible channel group and the number of channels shown for it.
    struct VisibleGroup {
        ChannelGroup group = ChannelGroup::input;
        long count = 0;
    };

    // Protocol version; always 1 in frames this program makes.
    std::uint8_t version = 1;
    // The visible channel groups, in display order.
    std::vector<MobileMeterGroup> groups;
    // The audio device name reported by the mixer, when one has been reported.
    std::optional<std::string> deviceName;
    // Seconds on the sender's stream clock when the line was written; absent
    // in a frame that has not been written yet.
    std::optional<double> streamTime;

    // An empty frame: version 1, no groups, no device name, no stream time.
    MobileMeterFrame() = default;
    // Version 1, no stream time.
    MobileMeterFrame(std::vector<MobileMeterGroup> groups, std::optional<std::string> deviceName);

    // The frame of the current meter state: one group per visible channel
    // group, in the given order, channels 1 ... count (at most
    // channelsPerGroup); channel k takes level, peak and fader of the reading
    // stored under index k - 1, each absent when the reading or value is.
    static MobileMeterFrame fromReadings(const std::vector<VisibleGroup>& visibleGroups, const ReadingsMap& readings,
                                         std::optional<std::string> deviceName);

    // A copy of this frame with the given stream time, written as compact JSON
    // followed by one 0x0A byte. Absent on an encoding error (then nothing is
    // to be sent). Bytes of the device name that are not UTF-8 are written as
    // U+FFFD, so that the line stays valid UTF-8 text.
    std::optional<std::string> encodedLine(std::optional<double> streamTime) const;
    // The same, appended to `out` (which is left as it was on failure).
    bool appendEncodedLine(std::string& out, std::optional<double> streamTime) const;

    // The frame of one line (without its 0x0A), or absent when the line is not
    // acceptable for any reason.
    static std::optional<MobileMeterFrame> decodeLine(std::string_view line);

    // Takes the newest acceptable frame from a receive buffer and consumes all
    // complete lines. On oversizedLine the buffer is left unchanged.
    static Latest takeLatest(std::string& buffer);

    bool operator==(const MobileMeterFrame&) const = default;
};

struct MobileMeterFrame::Latest {
    // The newest acceptable frame among the complete lines; absent when none.
    std::optional<MobileMeterFrame> frame;
    // Set when a line was too long; then `frame` is absent.
    std::optional<FramingError> error;

    bool isOversized() const { return error == FramingError::oversizedLine; }
};

}  // namespace peakwell
