/*
 * Checks OSC decoding, encoding, the in-place view and the bundle writer against datagrams
 * assembled byte by byte. The small builders at the top return byte vectors that are joined into
 * input datagrams and expected wire forms, so the encoder's output is compared with bytes it did
 * not produce. Each entry of the decode table goes through both the value-returning decode and the
 * borrowing view, which must give the same messages. The later tests compare encoded bytes with
 * hand-made ones, or encode and decode again and compare the messages.
 */
#include "core/osc/osc_packet.hpp"
#include "core/osc/osc_bundle_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace peakwell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Small builders for hand-written datagrams.
Bytes raw(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Joins the parts in order and adds neither padding nor lengths. Well-formed input therefore needs
// parts that are padded already, and malformed input can be made by passing a part that is not.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An OSC-string: the text, a NUL, zero padding to a multiple of 4.
Bytes str(std::string_view text) {
    Bytes out = raw(text);
    // Appended unconditionally, so text that already fills its words gains a whole word of zeros:
    // "/a" takes 4 bytes, "/abc" takes 8, and an empty text takes 4.
    out.push_back(0);
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

// Shifting before narrowing puts the most significant byte first whatever the host's byte order:
// 0x3F800000 becomes 3F 80 00 00.
Bytes be32(std::uint32_t value) {
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

// The high word goes first, so 0x0000000100000002 becomes 00 00 00 01 00 00 00 02.
Bytes be64(std::uint64_t value) { return cat({be32(std::uint32_t(value >> 32)), be32(std::uint32_t(value))}); }

const Bytes timeTag = be64(1);  // "immediately"

// The header is 16 bytes: "#bundle" with its NUL fills 8, the time tag another 8. With no elements
// only this header remains, which the decode table uses as a prefix for malformed elements.
Bytes bundle(std::initializer_list<Bytes> elements) {
    Bytes out = cat({str("#bundle"), timeTag});
    // The size counts the element alone, not the four bytes of the size field. A 20-byte message
    // thus brings the bundle to 16 + 4 + 20 = 40 bytes.
    for (const auto& element : elements) out = cat({out, be32(std::uint32_t(element.size())), element});
    return out;
}

// Wraps from the inside out, so depth is the number of bundles around inner. If inner is itself a
// bundle, the datagram holds depth + 1 of them; depth 0 returns inner unchanged.
Bytes nested(int depth, const Bytes& inner) {
    Bytes out = inner;
    for (int i = 0; i < depth; ++i) out = bundle({out});
    return out;
}

// The C++ type of each argument selects its OSC type, so 1.5 is a float64 while 1.5f is a float32.
// Integer arguments in the tests are therefore written with an explicit width.
OSCMessage msg(std::string address, std::vector<OSCArgument> arguments = {}) {
    return OSCMessage{std::move(address), std::move(arguments)};
}

// 20 bytes: 11 characters and a NUL make 12, the type tags take 4 and the float 4.
const Bytes levelIn3 = cat({str("/level/in/3"), str(",f"), be32(0x3F800000)});  // 1.0

// An absent expected value means the datagram must be refused. An empty list means it is valid but
// carries no message, as an empty bundle does; the comparison keeps the two apart.
struct DecodeCase {
    const char* name;
    Bytes datagram;
    std::optional<std::vector<OSCMessage>> expected;
};

using Messages = std::vector<OSCMessage>;
const std::optional<Messages> invalid = std::nullopt;

// Refusal applies to the whole datagram: a bad element also discards the valid messages before it.
// The nesting limit counts the bundles around an element, not the bundles in total. A message
// inside 8 is accepted and inside 9 refused, yet an empty bundle inside 8 is accepted although it
// is the ninth. The negative element size 0xFFFFFFFC is a multiple of 4, so an alignment check
// alone would let it through.
std::vector<DecodeCase> decodeCases() {
    // Literals with embedded NULs carry an explicit length, because a plain C string would end at
    // the first NUL. The literals with "\x9F" are split before the "e" because a hex escape takes
    // in all hex digits that follow it, and "e" is one.
    return {
        // Messages and their arguments.
        {"address only, no type tags", raw(std::string_view("/a\0\0", 4)), Messages{msg("/a")}},
        {"type tags with only a comma", cat({str("/a"), str(",")}), Messages{msg("/a")}},
        {"every argument type",
         cat({str("/all"), str(",ihfdsSbTFNI"), be32(0xFFFFFFFE), be64(0x0000000100000002ull), be32(0xC0490FDB),
              be64(0x3FF8000000000000ull), str("text"), str("sym"), be32(5), raw("hello"),
              raw(std::string_view("\0\0\0", 3))}),
         Messages{msg("/all",
                      {std::int32_t{-2}, std::int64_t{0x100000002LL}, -3.14159274f, 1.5, std::string("text"),
                       std::string("sym"), OSCBlob{'h', 'e', 'l', 'l', 'o'}, true, false, OSCNull{}, OSCImpulse{}})}},
        {"level message", levelIn3, Messages{msg("/level/in/3", {1.0f})}},
        {"empty blob", cat({str("/b"), str(",b"), be32(0)}), Messages{msg("/b", {OSCBlob{}})}},
        {"blob filling its words", cat({str("/b"), str(",b"), be32(4), raw("abcd")}),
         Messages{msg("/b", {OSCBlob{'a', 'b', 'c', 'd'}})}},
        {"empty string argument", cat({str("/s"), str(",s"), str("")}), Messages{msg("/s", {std::string()})}},
        {"multi-byte UTF-8",
         cat({str("/gr\xC3\xBC\xC3\x9F"
                  "e"),
              str(",s"), str("\xF0\x9F\x8E\x9A \xE2\x82\xAC")}),
         Messages{msg("/gr\xC3\xBC\xC3\x9F"
                      "e",
                      {std::string("\xF0\x9F\x8E\x9A \xE2\x82\xAC")})}},

        // Length and padding.
        {"empty datagram", Bytes{}, invalid},
        {"length 1", raw("/"), invalid},
        {"length 3", raw(std::string_view("/a\0", 3)), invalid},
        {"length 6", raw(std::string_view("/a\0\0,\0", 6)), invalid},
        {"address without NUL", raw("/abc"), invalid},
        {"non-zero address padding", raw(std::string_view("/a\0\x01", 4)), invalid},
        {"non-zero type tag padding", cat({str("/a"), raw(std::string_view(",\0\0\x01", 4))}), invalid},
        {"string argument without NUL", cat({str("/a"), str(",s"), raw("abcd")}), invalid},
        {"string argument with non-zero padding", cat({str("/a"), str(",s"), raw(std::string_view("ab\0x", 4))}),
         invalid},
        {"trailing bytes after the arguments", cat({levelIn3, be32(0)}), invalid},
        {"trailing bytes after a bare address", cat({str("/a"), be32(0)}), invalid},
        {"int32 argument missing", cat({str("/a"), str(",i")}), invalid},
        {"int64 argument cut short", cat({str("/a"), str(",h"), be32(1)}), invalid},
        {"float64 argument cut short", cat({str("/a"), str(",d"), be32(1)}), invalid},

        // UTF-8.
        {"address not UTF-8", cat({str("/\xFF")}), invalid},
        {"overlong encoding", cat({str("/\xC0\xAF")}), invalid},
        {"surrogate", cat({str("/\xED\xA0\x80")}), invalid},
        {"above U+10FFFF", cat({str("/\xF4\x90\x80\x80")}), invalid},
        {"truncated sequence", cat({str("/a\xE2\x82")}), invalid},
        {"string argument not UTF-8", cat({str("/a"), str(",s"), str("ok\x80")}), invalid},

        // Blobs.
        {"blob length with the sign bit", cat({str("/b"), str(",b"), be32(0x80000000), be32(0)}), invalid},
        {"blob longer than the datagram", cat({str("/b"), str(",b"), be32(8), raw("abcd")}), invalid},
        {"blob length field missing", cat({str("/b"), str(",b")}), invalid},
        {"blob with non-zero padding", cat({str("/b"), str(",b"), be32(3), raw("abcd")}), invalid},

        // Type tags.
        {"type tags without comma", cat({str("/a"), str("f"), be32(0)}), invalid},
        {"time tag argument", cat({str("/a"), str(",ft"), be32(0), be64(1)}), invalid},
        {"character argument", cat({str("/a"), str(",fc"), be32(0), be32('x')}), invalid},
        {"colour argument", cat({str("/a"), str(",r"), be32(0)}), invalid},
        {"MIDI argument", cat({str("/a"), str(",m"), be32(0)}), invalid},
        {"array brackets", cat({str("/a"), str(",[i]"), be32(0)}), invalid},
        {"unknown tag", cat({str("/a"), str(",x")}), invalid},

        // First string.
        {"bundle word without #", cat({str("bundle"), timeTag}), invalid},
        {"path without leading slash", cat({str("level/in/3"), str(",f"), be32(0)}), invalid},
        {"empty first string", cat({str(""), str(",f"), be32(0)}), invalid},
        {"#bundle with a suffix", cat({str("#bundles"), timeTag}), invalid},

        // Bundles.
        {"empty bundle", bundle({}), Messages{}},
        {"bundle time tag cut short", cat({str("#bundle"), be32(0)}), invalid},
        {"bundle without time tag", str("#bundle"), invalid},
        {"bundle flattened depth-first",
         bundle({cat({str("/1")}), bundle({cat({str("/2")}), bundle({cat({str("/3")})})}), cat({str("/4")})}),
         Messages{msg("/1"), msg("/2"), msg("/3"), msg("/4")}},
        {"element size zero", cat({bundle({}), be32(0)}), invalid},
        {"element size negative", cat({bundle({}), be32(0xFFFFFFFC), str("/a")}), invalid},
        {"element size not a multiple of 4", cat({bundle({}), be32(3), str("/a")}), invalid},
        {"element larger than the rest", cat({bundle({}), be32(8), str("/a")}), invalid},
        {"element smaller than its message", cat({bundle({}), be32(4), levelIn3}), invalid},
        {"valid message then invalid element", bundle({levelIn3, cat({str("/a"), str(",x")})}), invalid},
        {"valid message then trailing bytes", cat({bundle({levelIn3}), be32(4)}), invalid},
        {"message inside 8 nested bundles", nested(8, levelIn3), Messages{msg("/level/in/3", {1.0f})}},
        {"message inside 9 nested bundles", nested(9, levelIn3), invalid},
        {"empty bundle inside 8 bundles", nested(8, bundle({})), Messages{}},
        {"empty bundle inside 9 bundles", nested(9, bundle({})), invalid},
    };
}

// Runs both decoding routes over the same bytes, so that a rule added to one of them and not to
// the other shows up here.
TEST(OSCPacketDecode, Table) {
    for (const auto& testCase : decodeCases()) {
        SCOPED_TRACE(testCase.name);
        const auto decoded = OSCPacket::decode(testCase.datagram);
        EXPECT_EQ(decoded, testCase.expected);

        // The in-place view agrees with the value-returning decode.
        const auto view = OSCPacketView::parse(testCase.datagram);
        // Must stop the test on a mismatch, since the lines below dereference the expected list
        // whenever the view exists.
        ASSERT_EQ(view.has_value(), testCase.expected.has_value());
        if (!view) continue;
        // The count covers messages at all depths, not the top-level elements: the flattened
        // bundle case has three elements at the top and four messages.
        EXPECT_EQ(view->messageCount(), testCase.expected->size());
        std::vector<OSCMessage> visited;
        // The callback gets a view onto the datagram; toMessage turns it into an owning message
        // that can be collected and compared.
        view->forEachMessage([&](const OSCMessageView& message) { visited.push_back(message.toMessage()); });
        EXPECT_EQ(visited, *testCase.expected);
    }
}

// Tests that address, string and blob point into the datagram's own memory instead of a copy. The
// datagram must therefore outlive the view and whatever was read from it.
TEST(OSCPacketView, BorrowsTheDatagramsBytes) {
    const Bytes datagram = bundle({levelIn3, cat({str("/status/device"), str(",s"), str("Fireface UFX II")}),
                                   cat({str("/b"), str(",b"), be32(2), raw(std::string_view("xy\0\0", 4))})});
    const auto view = OSCPacketView::parse(datagram);
    ASSERT_TRUE(view);
    const auto* first = reinterpret_cast<const char*>(datagram.data());
    const auto* last = first + datagram.size();
    // The range is half-open: a pointer just past the last byte counts as outside.
    auto inside = [&](const void* pointer) {
        const auto* p = static_cast<const char*>(pointer);
        return p >= first && p < last;
    };

    auto message = view->begin();
    EXPECT_EQ(message->address(), "/level/in/3");
    EXPECT_TRUE(inside(message->address().data()));
    // Has to hold before the next line dereferences the optional.
    ASSERT_TRUE(message->singleArgument());
    EXPECT_EQ(std::get<float>(*message->singleArgument()), 1.0f);

    ++message;
    // The view leaves out the comma, so the wire form ",s" reads as "s".
    EXPECT_EQ(message->typeTags(), "s");
    const auto text = std::get<std::string_view>(*message->singleArgument());
    EXPECT_EQ(text, "Fireface UFX II");
    EXPECT_TRUE(inside(text.data()));

    ++message;
    // Reads the argument through the message's own iterator rather than singleArgument, so both
    // ways of access are exercised.
    const auto blob = std::get<std::span<const std::uint8_t>>(*message->begin());
    // The two padding bytes after "xy" do not belong to the blob.
    EXPECT_EQ(blob.size(), 2u);
    EXPECT_TRUE(inside(blob.data()));
    EXPECT_EQ(message->argumentCount(), 1u);

    // Stepping past the third and last message must give the end position, which is what stops a
    // loop over the view.
    ++message;
    EXPECT_TRUE(message == view->end());
}

// Both sides of the condition are tried: two arguments and none give an empty result, even though
// the first of the two could be read.
TEST(OSCPacketView, SingleArgumentOnlyForExactlyOne) {
    const Bytes two = cat({str("/a"), str(",ii"), be32(1), be32(2)});
    const auto view = OSCPacketView::parse(two);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->begin()->singleArgument());
    const Bytes none = str("/a");
    EXPECT_FALSE(OSCPacketView::parse(none)->begin()->singleArgument());
}

TEST(OSCPacketEncode, WorkedExample) {
    // A 13-byte address with one float32 1.0 takes 24 bytes.
    const auto bytes = OSCPacket::encode(msg("/mix/in/2/0/f", {1.0f}));
    ASSERT_TRUE(bytes);
    // Spelled out with raw bytes so the padding is visible: 13 + 3 for the address, 2 + 2 for the
    // type tags and 4 for the float, 24 in all.
    EXPECT_EQ(*bytes,
              cat({raw("/mix/in/2/0/f"), Bytes(3, 0), raw(","), raw("f"), Bytes(2, 0), Bytes{0x3F, 0x80, 0, 0}}));
    EXPECT_EQ(bytes->size(), 24u);
}

// Fixes the exact bytes, which a round trip cannot do, because an encoder and decoder sharing one
// mistake would still agree.
TEST(OSCPacketEncode, WireForms) {
    struct Case {
        const char* name;
        OSCMessage message;
        Bytes expected;
    };
    // A message without arguments still gets a type tag string, so "/a" takes 8 bytes, although
    // decoding also accepts the bare 4. True, false, null and impulse exist only as tags and add
    // no argument bytes. An empty blob and an empty string both come out as four zero bytes: the
    // first is a length of 0, the second a NUL with padding.
    const std::vector<Case> cases = {
        {"no arguments", msg("/a"), raw(std::string_view("/a\0\0,\0\0\0", 8))},
        {"four-byte address", msg("/abc"), cat({raw("/abc"), Bytes(4, 0), raw(","), Bytes(3, 0)})},
        {"every type",
         msg("/x", {std::int32_t{-1}, std::int64_t{-2}, 2.0f, -2.0, std::string("abc"), OSCBlob{1, 2, 3, 4, 5}, true,
                    false, OSCNull{}, OSCImpulse{}}),
         cat({str("/x"), str(",ihfdsbTFNI"), be32(0xFFFFFFFF), be64(0xFFFFFFFFFFFFFFFEull), be32(0x40000000),
              be64(0xC000000000000000ull), str("abc"), be32(5), Bytes{1, 2, 3, 4, 5, 0, 0, 0}})},
        {"empty blob and string", msg("/x", {OSCBlob{}, std::string()}),
         cat({str("/x"), str(",bs"), be32(0), be32(0)})},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // An optional equals a plain value only if it holds one, so a refused message fails here
        // too.
        EXPECT_EQ(OSCPacket::encode(testCase.message), testCase.expected);
    }
}

// Decoding stores a symbol as an ordinary string, so its tag is lost and encoding writes "s" where
// "S" was read. Such a datagram does not survive a round trip byte for byte.
TEST(OSCPacketEncode, SymbolsAreWrittenBackAsStrings) {
    const Bytes symbol = cat({str("/a"), str(",S"), str("sym")});
    const auto decoded = OSCPacket::decode(symbol);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(OSCPacket::encode(decoded->front()), cat({str("/a"), str(",s"), str("sym")}));
}

TEST(OSCPacketEncode, RefusesUnrepresentableMessages) {
    // A NUL inside an address or string would end it early for the reader, so it cannot be
    // represented. The last case puts a valid integer first: a refusal at the second argument must
    // still discard the whole message.
    const std::vector<std::pair<const char*, OSCMessage>> cases = {
        {"empty address", msg("")},
        {"address without slash", msg("level/in/3", {1.0f})},
        {"address with NUL", msg(std::string("/a\0b", 4))},
        {"address not UTF-8", msg("/\xFF")},
        {"string with NUL", msg("/a", {std::string("x\0y", 3)})},
        {"string not UTF-8", msg("/a", {std::int32_t{1}, std::string("\xC3")})},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OSCPacket::encode(message), std::nullopt);
    }
}

TEST(OSCPacketBundle, WireFormAndRefusals) {
    // Built from encoded elements: exactly the hand-made wire form.
    EXPECT_EQ(OSCPacket::bundle({}), bundle({}));
    // Elements are passed as finished bytes, so a bundle can be an element just like a message.
    EXPECT_EQ(OSCPacket::bundle({levelIn3, bundle({levelIn3})}), bundle({levelIn3, bundle({levelIn3})}));

    const Messages messages{msg("/level/in/3", {1.0f}), msg("/status/device", {std::string("UFX")}), msg("/a")};
    const auto encoded = OSCPacket::encodeBundle(messages);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(OSCPacket::decode(*encoded), messages);
    // One message that cannot be encoded refuses the whole bundle. The bundle writer tested below
    // differs: it leaves such a message out and packs the rest.
    EXPECT_EQ(OSCPacket::encodeBundle({msg("/a"), msg("no slash")}), std::nullopt);
}

TEST(OSCBundleWriter, PacksInOrderUnderTheLimit) {
    Messages messages;
    // Every message has its own address and value, so a lost, repeated or reordered one shows in
    // the final comparison. In a bundle each takes 28 bytes: 4 for the size, 16 for the address, 4
    // for the tags and 4 for the float. Six fit under 200 (16 + 6 * 28 = 184); a seventh would
    // make 212.
    for (int n = 0; n < 24; ++n) messages.push_back(msg("/level/out/" + std::to_string(n), {-1.0f * n}));
    // Puts a message that cannot be encoded between good ones, and at the end one whose
    // 300-character string exceeds the limit by itself.
    const Messages withRefusedAndLarge = [&] {
        Messages all = messages;
        all.insert(all.begin() + 5, msg("not encodable"));
        all.push_back(msg("/status/device", {std::string(300, 'x')}));
        return all;
    }();

    const auto datagrams = OSCBundleWriter(200).pack(withRefusedAndLarge);
    ASSERT_GE(datagrams.size(), 3u);
    Messages read;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        const auto decoded = OSCPacket::decode(datagrams[i]);
        ASSERT_TRUE(decoded) << i;
        // Only the last one, whose message alone exceeds the limit, is larger.
        if (i + 1 < datagrams.size()) {
            EXPECT_LE(datagrams[i].size(), 200u) << i;
        } else {
            EXPECT_GT(datagrams[i].size(), 200u);
            EXPECT_EQ(decoded->size(), 1u);
        }
        // Joining the datagrams in the order they were returned lets a single comparison check
        // order and completeness across their boundaries.
        read.insert(read.end(), decoded->begin(), decoded->end());
    }
    Messages expected = messages;
    expected.push_back(withRefusedAndLarge.back());
    EXPECT_EQ(read, expected);
}

TEST(OSCPacketRoundTrip, EveryArgumentType) {
    // The string and blob lengths lie around the word boundary, where padding changes: lengths 0,
    // 1, 3 and 4, and a blob of 1001 bytes that is padded to 1004. NaN is left to its own test,
    // because it does not compare equal to itself.
    const std::vector<OSCMessage> messages = {
        msg("/"),
        msg("/a"),
        msg("/int32",
            {std::int32_t{0}, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}),
        msg("/int64",
            {std::int64_t{0}, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}),
        msg("/float32", {0.0f, -0.0f, 1.0f, -60.0f, std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}),
        msg("/float64",
            {0.1, -1e300, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::infinity()}),
        msg("/string", {std::string(), std::string("a"), std::string("abc"), std::string("abcd"),
                        std::string("Fireface UFX+ \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC")}),
        msg("/blob", {OSCBlob{}, OSCBlob{0}, OSCBlob{1, 2, 3}, OSCBlob{1, 2, 3, 4}, OSCBlob(1001, 0xAB)}),
        msg("/bool", {true, false}),
        msg("/null", {OSCNull{}}),
        msg("/impulse", {OSCImpulse{}}),
        msg("/mixed/\xC3\xA4", {std::int32_t{7}, std::int64_t{-7}, 0.5f, 0.25, std::string("s"), OSCBlob{9}, true,
                                OSCNull{}, OSCImpulse{}, false}),
    };
    for (const auto& message : messages) {
        SCOPED_TRACE(message.address);
        const auto bytes = OSCPacket::encode(message);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size() % 4, 0u);
        // Decoding returns a list even for a bare message, hence the list of one.
        EXPECT_EQ(OSCPacket::decode(*bytes), std::vector<OSCMessage>{message});
    }
}

// Comparing whole messages would fail here even after a perfect round trip, so the values are
// taken out and tested with isnan. Reading them as float and double also checks that each kept its
// width.
TEST(OSCPacketRoundTrip, NaNStaysNaN) {
    const auto bytes = OSCPacket::encode(msg("/n", {std::nanf(""), std::nan("")}));
    ASSERT_TRUE(bytes);
    const auto decoded = OSCPacket::decode(*bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->front().arguments.size(), 2u);
    EXPECT_TRUE(std::isnan(std::get<float>(decoded->front().arguments[0])));
    EXPECT_TRUE(std::isnan(std::get<double>(decoded->front().arguments[1])));
}

}  // namespace
}  // namespace peakwell
