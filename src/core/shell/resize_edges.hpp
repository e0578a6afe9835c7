#pragma once

#include <cstdint>

namespace peakwell {

// The window edges a resize gesture moves, as a set over an 8-bit raw value.
// The empty set means the gesture moves the window.
struct ResizeEdges {
    static constexpr std::uint8_t left = 1;
    static constexpr std::uint8_t right = 2;
    static constexpr std::uint8_t bottom = 4;
    static constexpr std::uint8_t top = 8;

    std::uint8_t rawValue = 0;

    constexpr bool empty() const { return rawValue == 0; }
    constexpr bool contains(std::uint8_t edge) const { return (rawValue & edge) == edge; }
    constexpr void insert(std::uint8_t edge) { rawValue = static_cast<std::uint8_t>(rawValue | edge); }
    bool operator==(const ResizeEdges&) const = default;
};

}  // namespace peakwell
