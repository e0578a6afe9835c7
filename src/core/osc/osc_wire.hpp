#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Byte-level helpers shared by the OSC packet encoder and decoder.
namespace peakwell::osc_wire {

inline std::uint32_t byteSwapped(std::uint32_t value) { return __builtin_bswap32(value); }
inline std::uint64_t byteSwapped(std::uint64_t value) { return __builtin_bswap64(value); }

// A word read from, or written to, bytes that hold it in `order`.
template <class Word, std::endian order>
inline Word loadWord(const std::uint8_t* bytes) {
    Word value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native != order) value = byteSwapped(value);
    return value;
}

template <std::endian order, class Word>
inline void storeWord(std::uint8_t* bytes, Word value) {
    if constexpr (std::endian::native != order) value = byteSwapped(value);
    std::memcpy(bytes, &value, sizeof value);
}

inline std::uint32_t loadBigEndian32(const std::uint8_t* bytes) {
    return loadWord<std::uint32_t, std::endian::big>(bytes);
}
inline std::uint64_t loadBigEndian64(const std::uint8_t* bytes) {
    return loadWord<std::uint64_t, std::endian::big>(bytes);
}
inline void storeBigEndian32(std::uint8_t* bytes, std::uint32_t value) { storeWord<std::endian::big>(bytes, value); }
inline void storeBigEndian64(std::uint8_t* bytes, std::uint64_t value) { storeWord<std::endian::big>(bytes, value); }

// Words with the first byte in memory as the least significant, for
// scanning bytes several at a time.
inline std::uint32_t loadMemoryOrder32(const std::uint8_t* bytes) {
    return loadWord<std::uint32_t, std::endian::little>(bytes);
}
inline std::uint64_t loadMemoryOrder64(const std::uint8_t* bytes) {
    return loadWord<std::uint64_t, std::endian::little>(bytes);
}

constexpr std::uint64_t zeroBytes64(std::uint64_t word) {
    return (word - 0x0101'0101'0101'0101ull) & ~word & 0x8080'8080'8080'8080ull;
}

// A mask with bit 7 of each zero byte of `word` set (loaded in memory order).
// The lowest set bit is exact; bits above a zero byte may be false alarms.
constexpr std::uint32_t zeroBytes(std::uint32_t word) { return (word - 0x0101'0101u) & ~word & 0x8080'8080u; }

// The index (0 to 3) of the first zero byte of a word with one.
inline unsigned firstZeroByte(std::uint32_t zeroMask) { return static_cast<unsigned>(std::countr_zero(zeroMask)) / 8; }

// Length of the text of an OSC-string at `text`, which starts a 4-byte word,
// in a datagram that has been checked: the text ends in the first word whose
// last byte is zero (its padding is zero), at that word's first zero byte.
inline std::size_t checkedStringLength(const std::uint8_t* text) {
    const std::uint8_t* word = text;
    while (word[3] != 0) word += 4;
    return static_cast<std::size_t>(word - text) + firstZeroByte(zeroBytes(loadMemoryOrder32(word)));
}

// `length` rounded up to a multiple of 4.
constexpr std::size_t paddedLength(std::size_t length) { return (length + 3) & ~static_cast<std::size_t>(3); }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Plain ASCII runs, eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t chunk;
            std::memcpy(&chunk, bytes + i, sizeof chunk);
            if ((chunk & 0x8080'8080'8080'8080ull) != 0) break;
            i += 8;
        }
        if (i >= size) break;
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t continuation;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;  // the allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (size - i <= continuation) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k <= continuation; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        i += continuation + 1;
    }
    return true;
}

}  // namespace peakwell::osc_wire
