#include "core/osc/osc_packet_view.hpp"

#include <bit>
#include <cstring>

#include "core/osc/osc_wire.hpp"

namespace peakwell {

namespace {

using osc_wire::loadBigEndian32;
using osc_wire::loadBigEndian64;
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
    // that makes text and NUL a multiple of 4 bytes.
    bool readString(std::string_view& text) {
        const void* nul = std::memchr(position, 0, remaining());
        if (nul == nullptr) return false;
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - position);
        text = std::string_view(reinterpret_cast<const char*>(position), length);
        if (!osc_wire::isValidUTF8(text)) return false;
        position += length + 1;
        return readZeroPadding(paddedLength(length + 1) - (length + 1));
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
            case 'I':
                break;
            default:
                return false;  // time tags, characters, colours, MIDI, arrays, anything unknown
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
        case 0:
            return OSCArgument(std::in_place_index<0>, std::get<0>(view));
        case 1:
            return OSCArgument(std::in_place_index<1>, std::get<1>(view));
        case 2:
            return OSCArgument(std::in_place_index<2>, std::get<2>(view));
        case 3:
            return OSCArgument(std::in_place_index<3>, std::get<3>(view));
        case 4:
            return OSCArgument(std::in_place_index<4>, std::get<4>(view));
        case 5: {
            const auto bytes = std::get<5>(view);
            return OSCArgument(std::in_place_index<5>, bytes.begin(), bytes.end());
        }
        case 6:
            return OSCArgument(std::in_place_index<6>, std::get<6>(view));
        case 7:
            return OSCArgument(std::in_place_index<7>);
        default:
            return OSCArgument(std::in_place_index<8>);
    }
}

void OSCMessageView::ArgumentIterator::load() {
    if (tag_ == tagsEnd_) return;
    // The datagram has been checked, so every read below is in range.
    switch (*tag_) {
        case 'i':
            current_.emplace<0>(static_cast<std::int32_t>(loadBigEndian32(next_)));
            next_ += 4;
            break;
        case 'h':
            current_.emplace<1>(static_cast<std::int64_t>(loadBigEndian64(next_)));
            next_ += 8;
            break;
        case 'f':
            current_.emplace<2>(std::bit_cast<float>(loadBigEndian32(next_)));
            next_ += 4;
            break;
        case 'd':
            current_.emplace<3>(std::bit_cast<double>(loadBigEndian64(next_)));
            next_ += 8;
            break;
        case 's':
        case 'S': {
            const char* text = reinterpret_cast<const char*>(next_);
            const std::size_t length = std::strlen(text);
            current_.emplace<4>(text, length);
            next_ += paddedLength(length + 1);
            break;
        }
        case 'b': {
            const std::uint32_t length = loadBigEndian32(next_);
            current_.emplace<5>(next_ + 4, length);
            next_ += 4 + paddedLength(length);
            break;
        }
        case 'T':
            current_.emplace<6>(true);
            break;
        case 'F':
            current_.emplace<6>(false);
            break;
        case 'N':
            current_.emplace<7>();
            break;
        default:
            current_.emplace<8>();
            break;
    }
}

std::optional<OSCArgumentView> OSCMessageView::singleArgument() const {
    if (argumentCount() != 1) return std::nullopt;
    return *begin();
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

OSCPacketView::MessageIterator::MessageIterator(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (!enter(bytes.data(), bytes.data() + bytes.size())) advance();
}

bool OSCPacketView::MessageIterator::enter(const std::uint8_t* begin, const std::uint8_t* end) {
    if (end - begin >= 16 && std::memcmp(begin, bundleTag, sizeof bundleTag) == 0) {
        bundleEnds_[depth_++] = end;
        position_ = begin + 16;  // past "#bundle" and the time tag
        return false;
    }
    const char* address = reinterpret_cast<const char*>(begin);
    const std::size_t addressLength = std::strlen(address);
    const std::uint8_t* tags = begin + paddedLength(addressLength + 1);
    if (tags == end) {
        current_ = OSCMessageView(std::string_view(address, addressLength), {}, end);
    } else {
        const char* tagText = reinterpret_cast<const char*>(tags) + 1;  // after the ","
        const std::size_t tagCount = std::strlen(tagText);
        current_ = OSCMessageView(std::string_view(address, addressLength), std::string_view(tagText, tagCount),
                                  tags + paddedLength(tagCount + 2));
    }
    messageStart_ = begin;
    position_ = end;
    return true;
}

void OSCPacketView::MessageIterator::advance() {
    for (;;) {
        if (depth_ == 0) {
            messageStart_ = nullptr;
            return;
        }
        if (position_ == bundleEnds_[depth_ - 1]) {
            --depth_;
            continue;
        }
        const std::uint32_t size = loadBigEndian32(position_);
        const std::uint8_t* element = position_ + 4;
        position_ = element + size;
        const std::uint8_t* elementEnd = position_;
        if (enter(element, elementEnd)) return;
    }
}

}  // namespace peakwell
