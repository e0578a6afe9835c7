#include "core/osc/osc_packet_view.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/osc/osc_wire.hpp"

namespace peakwell {

namespace {

using osc_wire::loadBigEndian32;
using osc_wire::paddedLength;

constexpr char bundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

// The decoder's cursor over one byte range.
struct Reader {
    const std::uint8_t* position;
    const std::uint8_t* end;

    std::size_t remaining() const { return static_cast<std::size_t>(end - position); }

    // Succeeds when `count` bytes remain and all of them are zero; moves past them.
    bool readZeroPadding(std::size_t count) {
        if (remaining() < count) return false;
        bool zero = true;
        for (std::size_t i = 0; i < count; ++i) zero &= position[i] == 0;
        position += count;
        return zero;
    }

    // An OSC-string: valid UTF-8 text up to the first NUL, then zero padding
    // that makes text and NUL a multiple of 4 bytes. Strings always start on
    // a multiple of 4 from the start of a range whose length is a multiple of
    // 4, so the text is scanned eight (at the end four) bytes at a time, and
    // its NUL and padding lie in the same 4-byte word.
    [[gnu::always_inline]] bool readString(std::string_view& text) {
        const std::uint8_t* start = position;
        std::uint64_t seen = 0;  // every byte before the NUL, or-ed together
        const std::uint8_t* word = position;
        std::uint64_t value = 0;
        unsigned nul = 0;
        for (;; word += 8) {
            if (end - word >= 8) {
                value = osc_wire::loadMemoryOrder64(word);
                const std::uint64_t zero = osc_wire::zeroBytes64(value);
                if (zero == 0) {
                    seen |= value;
                    continue;
                }
                nul = static_cast<unsigned>(std::countr_zero(zero)) / 8;
            } else if (end - word == 4) {
                value = osc_wire::loadMemoryOrder32(word);
                const std::uint32_t zero = osc_wire::zeroBytes(static_cast<std::uint32_t>(value));
                if (zero == 0) return false;
                nul = osc_wire::firstZeroByte(zero);
            } else {
                return false;  // no NUL before the end
            }
            break;
        }
        // The 4-byte word holding the NUL ends the string; the bytes after
        // the NUL in it are its padding.
        const unsigned stringEnd = nul < 4 ? 4 : 8;
        seen |= nul == 0 ? 0 : value & (~std::uint64_t{0} >> (64 - 8 * nul));
        const std::uint64_t wordMask = stringEnd == 8 ? ~std::uint64_t{0} : 0xFFFF'FFFFull;
        const std::uint64_t padding = nul == 7 ? 0 : value & wordMask & (~std::uint64_t{0} << (8 * (nul + 1)));
        text = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(word - start) + nul);
        position = word + stringEnd;
        if (padding != 0) return false;
        // Plain ASCII needs no further check.
        return (seen & 0x8080'8080'8080'8080ull) == 0 || osc_wire::isValidUTF8(text);
    }

    bool skip(std::size_t count) {
        if (remaining() < count) return false;
        position += count;
        return true;
    }
};

bool checkMessageArguments(Reader& reader, std::string_view tags) {
    for (const char tag : tags) {
        switch (tag) {
            case 'i':
            case 'f':
                if (!reader.skip(4)) return false;
                break;
            case 'h':
            case 'd':
                if (!reader.skip(8)) return false;
                break;
            case 's':
            case 'S': {
                std::string_view ignored;
                if (!reader.readString(ignored)) return false;
                break;
            }
            case 'b': {
                if (reader.remaining() < 4) return false;
                const std::uint32_t length = loadBigEndian32(reader.position);
                reader.position += 4;
                if ((length & 0x8000'0000u) != 0) return false;
                if (length > reader.remaining()) return false;
                reader.position += length;
                if (!reader.readZeroPadding(paddedLength(length) - length)) return false;
                break;
            }
            case 'T':
            case 'F':
            case 'N':
            case 'I': break;
            default: return false;  // time tags, characters, colours, MIDI, arrays, anything unknown
        }
    }
    return true;
}

// Checks one packet (the datagram, or one bundle element) and counts its messages.
bool checkPacket(const std::uint8_t* begin, const std::uint8_t* end, int depth, std::size_t& messages) {
    if (depth > OSCPacketView::maximumBundleDepth) return false;
    if ((end - begin) % 4 != 0) return false;
    Reader reader{begin, end};
    std::string_view first;
    if (!reader.readString(first)) return false;

    if (first == std::string_view(bundleTag, 7)) {
        if (!reader.skip(8)) return false;  // the time tag; elements are handled at once
        while (reader.position != reader.end) {
            if (reader.remaining() < 4) return false;
            const auto size = static_cast<std::int32_t>(loadBigEndian32(reader.position));
            reader.position += 4;
            if (size <= 0 || size % 4 != 0) return false;
            if (static_cast<std::size_t>(size) > reader.remaining()) return false;
            if (!checkPacket(reader.position, reader.position + size, depth + 1, messages)) return false;
            reader.position += size;
        }
        return true;
    }

    if (first.empty() || first.front() != '/') return false;
    if (reader.position != reader.end) {
        std::string_view tags;
        if (!reader.readString(tags) || tags.empty() || tags.front() != ',') return false;
        if (!checkMessageArguments(reader, tags.substr(1))) return false;
        if (reader.position != reader.end) return false;  // trailing bytes
    }
    ++messages;
    return true;
}

}  // namespace

OSCArgument toArgument(const OSCArgumentView& view) {
    switch (view.index()) {
        case 0: return OSCArgument(std::in_place_index<0>, std::get<0>(view));
        case 1: return OSCArgument(std::in_place_index<1>, std::get<1>(view));
        case 2: return OSCArgument(std::in_place_index<2>, std::get<2>(view));
        case 3: return OSCArgument(std::in_place_index<3>, std::get<3>(view));
        case 4: return OSCArgument(std::in_place_index<4>, std::get<4>(view));
        case 5: {
            const auto bytes = std::get<5>(view);
            return OSCArgument(std::in_place_index<5>, bytes.begin(), bytes.end());
        }
        case 6: return OSCArgument(std::in_place_index<6>, std::get<6>(view));
        case 7: return OSCArgument(std::in_place_index<7>);
        default: return OSCArgument(std::in_place_index<8>);
    }
}

OSCMessage OSCMessageView::toMessage() const {
    OSCMessage message;
    message.address.assign(address_);
    message.arguments.reserve(argumentCount());
    for (const auto& argument : *this) message.arguments.push_back(toArgument(argument));
    return message;
}

std::optional<OSCPacketView> OSCPacketView::parse(std::span<const std::uint8_t> datagram) {
    std::size_t messages = 0;
    if (!checkPacket(datagram.data(), datagram.data() + datagram.size(), 0, messages)) return std::nullopt;
    return OSCPacketView(datagram, messages);
}

}  // namespace peakwell
