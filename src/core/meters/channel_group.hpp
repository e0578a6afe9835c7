#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/geometry.hpp"

namespace peakwell {

// The mixer's three meter groups. The declaration order is the canonical
// order of every loop over groups.
enum class ChannelGroup { input, playback, output };

namespace channel_group {

inline constexpr std::array<ChannelGroup, 3> allCases{ChannelGroup::input, ChannelGroup::playback,
                                                      ChannelGroup::output};

// "Input", "Playback", "Output": identity, display title and settings-key suffix at once.
std::string_view rawValue(ChannelGroup group);
inline std::string_view id(ChannelGroup group) { return rawValue(group); }
// Exact, case-sensitive match of a raw value.
std::optional<ChannelGroup> fromRawValue(std::string_view raw);
// The colour of the bar that marks the group on the meter panel.
Color dividerColor(ChannelGroup group);
// Position in the canonical order (0, 1, 2).
inline constexpr int index(ChannelGroup group) { return static_cast<int>(group); }

}  // namespace channel_group
}  // namespace peakwell
