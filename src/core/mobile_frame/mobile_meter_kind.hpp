#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/meters/channel_group.hpp"

namespace peakwell {

// The channel group a frame's group shows, as it travels on the wire.
enum class MobileMeterKind : std::uint8_t { input = 0, playback = 1, output = 2 };

namespace mobile_meter_kind {

inline constexpr std::array<MobileMeterKind, 3> allCases{MobileMeterKind::input, MobileMeterKind::playback,
                                                         MobileMeterKind::output};

inline constexpr std::uint8_t rawValue(MobileMeterKind kind) { return static_cast<std::uint8_t>(kind); }
// 0, 1 and 2 only; any other value yields no kind.
std::optional<MobileMeterKind> fromRawValue(std::uint8_t raw);
// The kind of the same position as the channel group, and back.
MobileMeterKind fromChannelGroup(ChannelGroup group);
ChannelGroup channelGroup(MobileMeterKind kind);

}  // namespace mobile_meter_kind
}  // namespace peakwell
