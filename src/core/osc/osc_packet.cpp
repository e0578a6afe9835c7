/*
 * Converts between OSC messages and their wire bytes. Decoding leaves all checking to
 * OSCPacketView and then copies the messages out; encoding first validates and sums the size, then
 * writes address, type tags and argument data into one buffer. The encoder picks tags, sizes and
 * data by the variant's index, so the order of alternatives in OSCArgument must match the case
 * numbers here.
 */
#include "core/osc/osc_packet.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/osc/osc_wire.hpp"

namespace peakwell {

namespace {

using osc_wire::paddedLength;

// Pads by the length of the whole buffer, so it aligns a field only because everything written
// before it already ends on a 4-byte boundary.
void appendZeroPadding(std::vector<std::uint8_t>& out) { out.resize(paddedLength(out.size()), 0); }

// The terminating NUL goes in before the padding, so "abc" takes 4 bytes but "abcd" takes 8.
void appendString(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    appendZeroPadding(out);
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    const auto at = out.size();
    out.resize(at + 4);
    osc_wire::storeBigEndian32(out.data() + at, value);
}

void append64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    const auto at = out.size();
    out.resize(at + 8);
    osc_wire::storeBigEndian64(out.data() + at, value);
}

// A NUL inside the text would end the string early for the reader and shift everything after it.
bool isRepresentableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && osc_wire::isValidUTF8(text);
}

// A bool has no argument data: its value is carried by the choice of tag alone.
char typeTag(const OSCArgument& argument) {
    switch (argument.index()) {
        case 0: return 'i';
        case 1: return 'h';
        case 2: return 'f';
        case 3: return 'd';
        case 4: return 's';
        case 5: return 'b';
        case 6: return std::get<bool>(argument) ? 'T' : 'F';
        case 7: return 'N';
        default: return 'I';
    }
}

}  // namespace

// The result owns its text and data, so the datagram's buffer may be reused afterwards.
std::optional<std::vector<OSCMessage>> OSCPacket::decode(std::span<const std::uint8_t> datagram) {
    const auto view = OSCPacketView::parse(datagram);
    if (!view) return std::nullopt;
    std::vector<OSCMessage> messages;
    messages.reserve(view->messageCount());
    for (const OSCMessageView& message : *view) messages.push_back(message.toMessage());
    return messages;
}

std::optional<std::vector<std::uint8_t>> OSCPacket::encode(const OSCMessage& message) {
    const std::string& address = message.address;
    if (address.empty() || address.front() != '/' || !isRepresentableText(address)) return std::nullopt;

    // The 1 is the address's NUL, the 2 the comma and the NUL around the tags: "/a" with one float
    // takes 4 + 4 + 4 = 12 bytes.
    std::size_t size = paddedLength(address.size() + 1) + paddedLength(message.arguments.size() + 2);
    for (const auto& argument : message.arguments) {
        if (const auto* text = std::get_if<std::string>(&argument)) {
            if (!isRepresentableText(*text)) return std::nullopt;
            size += paddedLength(text->size() + 1);
        } else if (const auto* blob = std::get_if<OSCBlob>(&argument)) {
            // The length is sent as a 32-bit signed count, which cannot express more.
            if (blob->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
            size += 4 + paddedLength(blob->size());
        } else if (argument.index() <= 3) {
            // Even indices here are int32 and float, odd ones int64 and double; bool, null and
            // impulse add nothing.
            size += (argument.index() % 2 == 0) ? 4 : 8;
        }
    }

    std::vector<std::uint8_t> out;
    out.reserve(size);
    appendString(out, address);
    out.push_back(',');
    for (const auto& argument : message.arguments) out.push_back(static_cast<std::uint8_t>(typeTag(argument)));
    out.push_back(0);
    appendZeroPadding(out);

    for (const auto& argument : message.arguments) {
        switch (argument.index()) {
            case 0: append32(out, static_cast<std::uint32_t>(std::get<0>(argument))); break;
            case 1: append64(out, static_cast<std::uint64_t>(std::get<1>(argument))); break;
            case 2: append32(out, std::bit_cast<std::uint32_t>(std::get<2>(argument))); break;
            case 3: append64(out, std::bit_cast<std::uint64_t>(std::get<3>(argument))); break;
            case 4: appendString(out, std::get<4>(argument)); break;
            case 5: {
                const auto& blob = std::get<5>(argument);
                append32(out, static_cast<std::uint32_t>(blob.size()));
                out.insert(out.end(), blob.begin(), blob.end());
                appendZeroPadding(out);
                break;
            }
            default: break;  // bool, null and impulse live in the type tags only
        }
    }
    return out;
}

std::vector<std::uint8_t> OSCPacket::bundle(const std::vector<std::vector<std::uint8_t>>& elements) {
    // The first eight bytes are "#bundle" with its NUL, the last eight the time tag with the value
    // 1.
    static constexpr std::uint8_t header[16] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::size_t size = sizeof header;
    for (const auto& element : elements) size += 4 + element.size();
    std::vector<std::uint8_t> out(size);
    std::memcpy(out.data(), header, sizeof header);
    std::uint8_t* at = out.data() + sizeof header;
    // Elements are copied without padding, so each must already be a multiple of 4 bytes long, as
    // the output of encode() is.
    for (const auto& element : elements) {
        osc_wire::storeBigEndian32(at, static_cast<std::uint32_t>(element.size()));
        // An empty vector may answer a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!element.empty()) std::memcpy(at + 4, element.data(), element.size());
        at += 4 + element.size();
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> OSCPacket::encodeBundle(const std::vector<OSCMessage>& messages) {
    std::vector<std::vector<std::uint8_t>> elements;
    elements.reserve(messages.size());
    for (const OSCMessage& message : messages) {
        auto encoded = encode(message);
        // One unencodable message discards the whole bundle, whereas OSCBundleWriter::pack skips
        // just that message.
        if (!encoded) return std::nullopt;
        elements.push_back(std::move(*encoded));
    }
    return bundle(elements);
}

}  // namespace peakwell
