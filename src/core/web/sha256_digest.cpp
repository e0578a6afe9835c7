/*
 * Computes a SHA-256 digest and writes bytes as base64 text, two independent steps a caller can
 * chain. The digest pads a copy of the whole text in memory, then folds it block by block into
 * eight state words. Neither function keeps anything between calls.
 */
#include "core/web/sha256_digest.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace peakwell {
namespace {

constexpr std::array<std::uint32_t, 64> roundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Needs bits from 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t rotateRight(std::uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

}  // namespace

std::array<unsigned char, 32> sha256Digest(std::string_view text) {
    std::array<std::uint32_t, 8> state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // The message, a one bit, zeros, and its length in bits: whole blocks of 64 bytes.
    std::vector<unsigned char> message(text.begin(), text.end());
    const std::uint64_t bitLength = static_cast<std::uint64_t>(text.size()) * 8;
    // The marker byte is added even when the text already fills a block. "abc" becomes 3 + 1 + 52
    // zeros + 8 length bytes = 64, while a 56-byte text no longer leaves room for the length and
    // grows to 128.
    message.push_back(0x80);
    while (message.size() % 64 != 56) message.push_back(0);
    // Most significant byte first, as the words below are read too.
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<unsigned char>(bitLength >> shift));

    std::array<std::uint32_t, 64> words{};
    for (std::size_t block = 0; block < message.size(); block += 64) {
        for (std::size_t i = 0; i < 16; ++i) {
            const unsigned char* at = &message[block + 4 * i];
            // Each byte is widened to unsigned 32 bits before shifting; a plain unsigned char
            // would promote to int, and a high byte shifted by 24 would reach its sign bit.
            words[i] = (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
                       std::uint32_t{at[3]};
        }
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                rotateRight(words[i - 15], 7) ^ rotateRight(words[i - 15], 18) ^ (words[i - 15] >> 3);
            const std::uint32_t s1 =
                rotateRight(words[i - 2], 17) ^ rotateRight(words[i - 2], 19) ^ (words[i - 2] >> 10);
            // Sums wrap modulo 2^32, which the algorithm relies on; unsigned arithmetic guarantees
            // it.
            words[i] = words[i - 16] + s0 + words[i - 7] + s1;
        }
        // Works on copies, since the state from before this block is added back after the rounds.
        auto [a, b, c, d, e, f, g, h] = state;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t first = h + s1 + choice + roundConstants[i] + words[i];
            const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t second = s0 + majority;
            // The order matters: each variable takes its neighbour's value before that neighbour
            // is overwritten, and e must read d before d changes.
            h = g;
            g = f;
            f = e;
            e = d + first;
            d = c;
            c = b;
            b = a;
            a = first + second;
        }
        const std::array<std::uint32_t, 8> rounds{a, b, c, d, e, f, g, h};
        for (std::size_t i = 0; i < 8; ++i) state[i] += rounds[i];
    }

    std::array<unsigned char, 32> digest{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(state[i] >> (24 - 8 * j));
    }
    return digest;
}

std::string base64Text(std::string_view bytes) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four characters for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // Goes through unsigned char because a negative char would spread its sign over the
            // bytes already gathered. Missing bytes count as zero.
            group = (group << 8) | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0U);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // A group of count bytes yields count + 1 characters and then padding: the single byte
            // "M" becomes "TQ==".
            text.push_back(j <= count ? alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=');
        }
    }
    return text;
}

}  // namespace peakwell
