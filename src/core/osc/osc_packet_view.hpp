#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "core/osc/osc_message.hpp"
#include "core/osc/osc_wire.hpp"

namespace peakwell {

// One argument of a message inside a checked datagram. The alternatives are
// in the same order as OSCArgument's; strings and blobs borrow the
// datagram's bytes and stay valid only as long as they do.
using OSCArgumentView = std::variant<std::int32_t, std::int64_t, float, double, std::string_view,
                                     std::span<const std::uint8_t>, bool, OSCNull, OSCImpulse>;

// Copies a borrowed argument into an owned one.
OSCArgument toArgument(const OSCArgumentView& view);

// One message inside a checked datagram: its address and its arguments,
// read in place. Cheap to copy; borrows the datagram's bytes.
class OSCMessageView {
public:
    // Walks the arguments in order, decoding each one when it is read.
    class ArgumentIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = OSCArgumentView;
        using difference_type = std::ptrdiff_t;
        using reference = OSCArgumentView;  // by value, so no reference outlives the iterator

        struct Arrow {
            OSCArgumentView value;
            const OSCArgumentView* operator->() const { return &value; }
        };

        ArgumentIterator() = default;
        reference operator*() const;
        Arrow operator->() const { return Arrow{**this}; }
        ArgumentIterator& operator++();
        ArgumentIterator operator++(int) {
            auto copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const ArgumentIterator& other) const { return tag_ == other.tag_; }

    private:
        friend class OSCMessageView;
        ArgumentIterator(const char* tag, const std::uint8_t* data) : tag_(tag), data_(data) {}

        const char* tag_ = nullptr;
        const std::uint8_t* data_ = nullptr;  // the current argument's bytes
    };

    OSCMessageView() = default;

    std::string_view address() const { return address_; }
    // The type tags after the leading ",": one character per argument.
    // Empty for a message without a type tag string.
    std::string_view typeTags() const { return typeTags_; }
    std::size_t argumentCount() const { return typeTags_.size(); }

    ArgumentIterator begin() const { return ArgumentIterator(typeTags_.data(), arguments_); }
    ArgumentIterator end() const { return ArgumentIterator(typeTags_.data() + typeTags_.size(), nullptr); }

    // The only argument, when the message has exactly one.
    std::optional<OSCArgumentView> singleArgument() const {
        if (argumentCount() != 1) return std::nullopt;
        return *begin();
    }

    // Copies the message out of the datagram.
    OSCMessage toMessage() const;

private:
    friend class OSCPacketView;
    OSCMessageView(std::string_view address, std::string_view typeTags, const std::uint8_t* arguments)
        : address_(address), typeTags_(typeTags), arguments_(arguments) {}

    std::string_view address_;
    std::string_view typeTags_;
    const std::uint8_t* arguments_ = nullptr;
};

// A datagram whose every byte has been checked by the OSC 1.0 rules the
// program accepts (see OSCPacket). Only a valid datagram yields a view, so
// nothing is handed out before the whole datagram is known to be good.
// Iterating visits every message in wire order, bundles flattened
// depth-first, without allocating or copying. The view borrows the bytes:
// they must outlive it and every message and argument view taken from it.
class OSCPacketView {
public:
    // The deepest bundle nesting a message may lie in.
    static constexpr int maximumBundleDepth = 8;

    // Checks the whole datagram; nothing when it is invalid anywhere.
    static std::optional<OSCPacketView> parse(std::span<const std::uint8_t> datagram);

    // Number of messages the datagram carries (0 for an empty bundle).
    std::size_t messageCount() const { return messageCount_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    class MessageIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = OSCMessageView;
        using difference_type = std::ptrdiff_t;
        using pointer = const OSCMessageView*;
        using reference = OSCMessageView;  // by value, so no reference outlives the iterator

        MessageIterator() = default;
        reference operator*() const { return current_; }
        pointer operator->() const { return &current_; }
        MessageIterator& operator++() {
            advance();
            return *this;
        }
        MessageIterator operator++(int) {
            auto copy = *this;
            advance();
            return copy;
        }
        // Iterators of one view compare by position; the end has none.
        bool operator==(const MessageIterator& other) const { return messageStart_ == other.messageStart_; }

    private:
        friend class OSCPacketView;
        explicit MessageIterator(std::span<const std::uint8_t> bytes);
        void advance();
        // Enters the packet [begin, end): a message becomes current, a
        // bundle is pushed. Answers whether a message became current.
        bool enter(const std::uint8_t* begin, const std::uint8_t* end);

        const std::uint8_t* position_ = nullptr;
        const std::uint8_t* bundleEnds_[maximumBundleDepth + 1] = {};  // ends of the open bundles
        int depth_ = 0;                                                // open bundles
        const std::uint8_t* messageStart_ = nullptr;
        OSCMessageView current_;
    };

    MessageIterator begin() const { return MessageIterator(bytes_); }
    MessageIterator end() const { return MessageIterator(); }

    // Calls `visit(const OSCMessageView&)` for every message in order.
    template <class Visit>
    void forEachMessage(Visit&& visit) const {
        for (const OSCMessageView& message : *this) visit(message);
    }

private:
    OSCPacketView(std::span<const std::uint8_t> bytes, std::size_t messageCount)
        : bytes_(bytes), messageCount_(messageCount) {}

    std::span<const std::uint8_t> bytes_;
    std::size_t messageCount_ = 0;
};

// ---- the walk over a checked datagram, inline for the hot path -------------

inline OSCArgumentView OSCMessageView::ArgumentIterator::operator*() const {
    // The datagram has been checked, so every read below is in range.
    switch (*tag_) {
        case 'i':
            return OSCArgumentView(std::in_place_index<0>, static_cast<std::int32_t>(osc_wire::loadBigEndian32(data_)));
        case 'h':
            return OSCArgumentView(std::in_place_index<1>, static_cast<std::int64_t>(osc_wire::loadBigEndian64(data_)));
        case 'f':
            return OSCArgumentView(std::in_place_index<2>, std::bit_cast<float>(osc_wire::loadBigEndian32(data_)));
        case 'd':
            return OSCArgumentView(std::in_place_index<3>, std::bit_cast<double>(osc_wire::loadBigEndian64(data_)));
        case 's':
        case 'S':
            return OSCArgumentView(std::in_place_index<4>, reinterpret_cast<const char*>(data_),
                                   osc_wire::checkedStringLength(data_));
        case 'b': return OSCArgumentView(std::in_place_index<5>, data_ + 4, osc_wire::loadBigEndian32(data_));
        case 'T': return OSCArgumentView(std::in_place_index<6>, true);
        case 'F': return OSCArgumentView(std::in_place_index<6>, false);
        case 'N': return OSCArgumentView(std::in_place_index<7>);
        default: return OSCArgumentView(std::in_place_index<8>);
    }
}

inline OSCMessageView::ArgumentIterator& OSCMessageView::ArgumentIterator::operator++() {
    switch (*tag_) {
        case 'i':
        case 'f': data_ += 4; break;
        case 'h':
        case 'd': data_ += 8; break;
        case 's':
        case 'S': data_ += osc_wire::paddedLength(osc_wire::checkedStringLength(data_) + 1); break;
        case 'b': data_ += 4 + osc_wire::paddedLength(osc_wire::loadBigEndian32(data_)); break;
        default: break;  // no bytes
    }
    ++tag_;
    return *this;
}

inline OSCPacketView::MessageIterator::MessageIterator(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (!enter(bytes.data(), bytes.data() + bytes.size())) advance();
}

inline bool OSCPacketView::MessageIterator::enter(const std::uint8_t* begin, const std::uint8_t* end) {
    if (end - begin >= 16 && std::memcmp(begin, "#bundle", 8) == 0) {
        bundleEnds_[depth_++] = end;
        position_ = begin + 16;  // past "#bundle" and the time tag
        return false;
    }
    const char* address = reinterpret_cast<const char*>(begin);
    const std::size_t addressLength = osc_wire::checkedStringLength(begin);
    const std::uint8_t* tags = begin + osc_wire::paddedLength(addressLength + 1);
    if (tags == end) {
        current_ = OSCMessageView(std::string_view(address, addressLength), {}, end);
    } else {
        const char* tagText = reinterpret_cast<const char*>(tags) + 1;  // after the ","
        const std::size_t tagCount = osc_wire::checkedStringLength(tags) - 1;
        current_ = OSCMessageView(std::string_view(address, addressLength), std::string_view(tagText, tagCount),
                                  tags + osc_wire::paddedLength(tagCount + 2));
    }
    messageStart_ = begin;
    position_ = end;
    return true;
}

inline void OSCPacketView::MessageIterator::advance() {
    for (;;) {
        if (depth_ == 0) {
            messageStart_ = nullptr;
            return;
        }
        if (position_ == bundleEnds_[depth_ - 1]) {
            --depth_;
            continue;
        }
        const std::uint32_t size = osc_wire::loadBigEndian32(position_);
        const std::uint8_t* element = position_ + 4;
        position_ = element + size;
        const std::uint8_t* elementEnd = position_;
        if (enter(element, elementEnd)) return;
    }
}

}  // namespace peakwell
