/*
 * Picks the commands of one kind, or just the strings, out of a display list and compares
 * rectangles within a tolerance, so a test can check one part of a drawing without knowing the
 * commands around it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/display/draw_command.hpp"

namespace peakwell::display_test {

// The commands of one kind in a display list, in order.
template <class T>
std::vector<T> commandsOf(const DisplayList& list) {
    std::vector<T> found;
    for (const auto& command : list) {
        // get_if gives null for a command of another kind, so those are skipped.
        if (const T* match = std::get_if<T>(&command)) found.push_back(*match);
    }
    return found;
}

inline std::vector<std::string> textsOf(const DisplayList& list) {
    std::vector<std::string> texts;
    for (const auto& text : commandsOf<DrawText>(list)) texts.push_back(text.text);
    return texts;
}

constexpr double tolerance = 1e-9;

inline void expectRectNear(const Rect& actual, const Rect& expected, double within = tolerance) {
    EXPECT_NEAR(actual.x, expected.x, within) << "x";
    EXPECT_NEAR(actual.y, expected.y, within) << "y";
    EXPECT_NEAR(actual.width, expected.width, within) << "width";
    EXPECT_NEAR(actual.height, expected.height, within) << "height";
}

}  // namespace peakwell::display_test
