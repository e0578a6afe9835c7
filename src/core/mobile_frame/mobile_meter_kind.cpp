/*
 * Translates group kinds between the raw number, the enum used in frames and the meters' own
 * ChannelGroup.
 */
#include "core/mobile_frame/mobile_meter_kind.hpp"

namespace peakwell::mobile_meter_kind {

std::optional<MobileMeterKind> fromRawValue(std::uint8_t raw) {
    switch (raw) {
        case 0: return MobileMeterKind::input;
        case 1: return MobileMeterKind::playback;
        case 2: return MobileMeterKind::output;
        default: return std::nullopt;
    }
}

MobileMeterKind fromChannelGroup(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return MobileMeterKind::input;
        case ChannelGroup::playback: return MobileMeterKind::playback;
        case ChannelGroup::output: return MobileMeterKind::output;
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new enumerator is not handled.
    return MobileMeterKind::input;
}

ChannelGroup channelGroup(MobileMeterKind kind) {
    switch (kind) {
        case MobileMeterKind::input: return ChannelGroup::input;
        case MobileMeterKind::playback: return ChannelGroup::playback;
        case MobileMeterKind::output: return ChannelGroup::output;
    }
    // As above, a fallback for values that match no enumerator.
    return ChannelGroup::input;
}

}  // namespace peakwell::mobile_meter_kind
