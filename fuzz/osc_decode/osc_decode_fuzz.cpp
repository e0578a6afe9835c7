// Decodes arbitrary bytes as one datagram and checks that
//  - the in-place view and the value-returning decode agree on validity and content,
//  - every decoded message encodes, and decoding that encoding gives it back,
//  - a single message datagram in canonical form re-encodes to the same bytes.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/osc/osc_packet.hpp"

namespace {

using namespace peakwell;

// Equality with floats compared by bit pattern, so NaN payloads count too.
bool sameArgument(const OSCArgument& a, const OSCArgument& b) {
    if (a.index() != b.index()) return false;
    if (const auto* x = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    if (const auto* x = std::get_if<double>(&a))
        return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
    return a == b;
}

bool sameMessage(const OSCMessage& a, const OSCMessage& b) {
    if (a.address != b.address || a.arguments.size() != b.arguments.size()) return false;
    for (std::size_t i = 0; i < a.arguments.size(); ++i) {
        if (!sameArgument(a.arguments[i], b.arguments[i])) return false;
    }
    return true;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    const auto decoded = OSCPacket::decode(datagram);
    const auto view = OSCPacketView::parse(datagram);
    check(decoded.has_value() == view.has_value());
    if (!decoded) return 0;

    check(view->messageCount() == decoded->size());
    std::size_t index = 0;
    for (const OSCMessageView& message : *view) {
        check(index < decoded->size());
        check(sameMessage(message.toMessage(), (*decoded)[index]));
        std::size_t arguments = 0;
        for (auto it = message.begin(); it != message.end(); ++it) ++arguments;
        check(arguments == message.argumentCount());
        ++index;
    }
    check(index == decoded->size());

    for (const auto& message : *decoded) {
        const auto bytes = OSCPacket::encode(message);
        check(bytes.has_value());
        const auto again = OSCPacket::decode(*bytes);
        check(again.has_value() && again->size() == 1 && sameMessage(again->front(), message));
    }

    // A lone message with type tags and no symbols is already in the encoder's form.
    if (decoded->size() == 1 && size > 0 && data[0] == '/') {
        const OSCMessageView only = *view->begin();
        const bool hasTagString = ((only.address().size() + 4) & ~std::size_t{3}) < size;
        const bool hasSymbol = only.typeTags().find('S') != std::string_view::npos;
        if (hasTagString && !hasSymbol) {
            const auto bytes = OSCPacket::encode(decoded->front());
            check(bytes->size() == size && std::memcmp(bytes->data(), data, size) == 0);
        }
    }
    return 0;
}
