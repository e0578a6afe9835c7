// Reading frames: one line with every acceptance rule, and the newest
// acceptable line of a receive buffer.
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/mobile_frame/mobile_meter_frame.hpp"

namespace peakwell {
namespace {

using Json = nlohmann::json;

constexpr std::size_t maximumLineBytes = MobileMeterProtocol::maximumLineBytes;

// The member under `key`, or null when the key is missing or holds null.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

// A JSON integer as a signed 64-bit value; absent for another type or range.
std::optional<std::int64_t> readInteger(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

// An optional double: any JSON number, or one of "+inf", "-inf" and "nan".
// Returns false for any other type.
bool readOptionalDouble(const Json& object, const char* key, std::optional<double>& out) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        out.reset();
        return true;
    }
    if (value->is_number()) {
        out = value->get<double>();
        return true;
    }
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (text == "-inf") {
            out = -std::numeric_limits<double>::infinity();
        } else if (text == "+inf") {
            out = std::numeric_limits<double>::infinity();
        } else if (text == "nan") {
            out = std::numeric_limits<double>::quiet_NaN();
        } else {
            return false;
        }
        return true;
    }
    return false;
}

// Finite or minus infinity (silence); plus infinity and NaN are refused.
bool isAcceptableValue(const std::optional<double>& value) {
    return !value || std::isfinite(*value) || *value == -std::numeric_limits<double>::infinity();
}

std::optional<MobileMeterChannel> decodeChannel(const Json& object, std::int64_t expectedNumber) {
    if (!object.is_object()) return std::nullopt;
    const Json* numberValue = member(object, "number");
    if (numberValue == nullptr) return std::nullopt;
    const auto number = readInteger(*numberValue);
    if (!number || *number != expectedNumber) return std::nullopt;
    MobileMeterChannel channel{*number, std::nullopt, std::nullopt, std::nullopt};
    if (!readOptionalDouble(object, "level", channel.level) || !readOptionalDouble(object, "peak", channel.peak) ||
        !readOptionalDouble(object, "fader", channel.fader)) {
        return std::nullopt;
    }
    if (!isAcceptableValue(channel.level) || !isAcceptableValue(channel.peak) || !isAcceptableValue(channel.fader)) {
        return std::nullopt;
    }
    return channel;
}

std::optional<MobileMeterGroup> decodeGroup(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const Json* kindValue = member(object, "kind");
    const Json* channelsValue = member(object, "channels");
    if (kindValue == nullptr || channelsValue == nullptr || !channelsValue->is_array()) return std::nullopt;
    const auto raw = readInteger(*kindValue);
    if (!raw || *raw < 0 || *raw > 255) return std::nullopt;
    const auto kind = mobile_meter_kind::fromRawValue(static_cast<std::uint8_t>(*raw));
    if (!kind) return std::nullopt;
    const std::size_t count = channelsValue->size();
    if (count == 0 || count > MobileMeterProtocol::channelsPerGroup) return std::nullopt;
    MobileMeterGroup group{*kind, {}};
    group.channels.reserve(count);
    std::int64_t expected = 1;
    for (const Json& channelValue : *channelsValue) {
        auto channel = decodeChannel(channelValue, expected++);
        if (!channel) return std::nullopt;
        group.channels.push_back(*channel);
    }
    return group;
}

std::optional<MobileMeterFrame> decodeFrame(const Json& root) {
    if (!root.is_object()) return std::nullopt;
    const Json* versionValue = member(root, "version");
    const Json* groupsValue = member(root, "groups");
    if (versionValue == nullptr || groupsValue == nullptr || !groupsValue->is_array()) return std::nullopt;
    const auto version = readInteger(*versionValue);
    if (!version || *version != 1) return std::nullopt;

    MobileMeterFrame frame;
    frame.version = 1;
    if (const Json* nameValue = member(root, "deviceName")) {
        if (!nameValue->is_string()) return std::nullopt;
        frame.deviceName = nameValue->get<std::string>();
    }
    if (!readOptionalDouble(root, "streamTime", frame.streamTime)) return std::nullopt;
    if (frame.streamTime && (!std::isfinite(*frame.streamTime) || *frame.streamTime < 0)) return std::nullopt;

    bool seenKind[mobile_meter_kind::allCases.size()] = {};
    frame.groups.reserve(groupsValue->size());
    for (const Json& groupValue : *groupsValue) {
        auto group = decodeGroup(groupValue);
        if (!group) return std::nullopt;
        bool& seen = seenKind[mobile_meter_kind::rawValue(group->kind)];
        if (seen) return std::nullopt;
        seen = true;
        frame.groups.push_back(std::move(*group));
    }
    return frame;
}

// True when a line of the complete region [0, end) of `data` is longer than
// the limit. Lines are separated by 0x0A; the last one ends at `end`. Instead
// of measuring every line, this looks for the earliest line feed within reach
// of the current line end and jumps there, so that it reads only a part of a
// buffer of short lines.
bool hasOversizedLine(const char* data, std::size_t end) {
    std::size_t current = end;
    while (current > maximumLineBytes) {
        const std::size_t windowStart = current - maximumLineBytes - 1;
        const void* found = std::memchr(data + windowStart, '\n', current - windowStart);
        if (found == nullptr) {
            return true;
        }
        current = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    }
    return false;
}

// The last line feed in [from, end) of `data`, or null.
const char* lastLineFeed(const char* data, std::size_t from, std::size_t end) {
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(data + from, '\n', end - from));
#else
    for (std::size_t i = end; i > from; --i) {
        if (data[i - 1] == '\n') return data + i - 1;
    }
    return nullptr;
#endif
}

}  // namespace

std::optional<MobileMeterFrame> MobileMeterFrame::decodeLine(std::string_view line) {
    if (line.size() > maximumLineBytes) {
        return std::nullopt;
    }
    const Json root = Json::parse(line.begin(), line.end(), nullptr, false);
    if (root.is_discarded()) {
        return std::nullopt;
    }
    return decodeFrame(root);
}

MobileMeterFrame::Latest MobileMeterFrame::takeLatest(std::string& buffer) {
    const char* data = buffer.data();
    // A line feed further back than this would leave an oversized incomplete line after it.
    const std::size_t searchFrom = buffer.size() > maximumLineBytes + 1 ? buffer.size() - maximumLineBytes - 1 : 0;
    const char* lastFeed = lastLineFeed(data, searchFrom, buffer.size());
    if (lastFeed == nullptr) {
        if (buffer.size() > maximumLineBytes) return Latest{std::nullopt, FramingError::oversizedLine};
        return Latest{};
    }
    const auto lastEnd = static_cast<std::size_t>(lastFeed - data);
    if (hasOversizedLine(data, lastEnd)) {
        return Latest{std::nullopt, FramingError::oversizedLine};
    }

    // Newest line first; older lines are decoded only while newer ones are refused.
    Latest result;
    std::size_t end = lastEnd;
    while (true) {
        const char* previousFeed = lastLineFeed(data, 0, end);
        const std::size_t start = previousFeed == nullptr ? 0 : static_cast<std::size_t>(previousFeed - data) + 1;
        if (end > start) {
            result.frame = decodeLine(std::string_view(data + start, end - start));
            if (result.frame) break;
        }
        if (start == 0) break;
        end = start - 1;
    }
    buffer.erase(0, lastEnd + 1);
    return result;
}

}  // namespace peakwell
