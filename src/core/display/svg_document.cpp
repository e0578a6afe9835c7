/*
 * Writes a display list as SVG text, one element per fill, in list order, since later shapes paint
 * over earlier ones. Small helpers format the lengths, colours and rectangles. The first command
 * that is not a fill ends the work, and the text built so far is dropped.
 */
#include "core/display/svg_document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace peakwell {
namespace {

// A length without trailing zeros: "16", "9.6", "0.125".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string result(text);
    // Three decimals are printed, so a finite value has a point that stops the stripping:
    // "100.000" becomes "100." and then "100", not "1".
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.') result.pop_back();
    // A tiny negative such as -0.0001 prints as "-0.000" and is stripped to "-0".
    if (result == "-0") result = "0";
    return result;
}

// Clamping first keeps the result within 0 to 255, so it fits the two hex digits that paint gives
// it; 0.5 becomes 128, written "80".
int channel(double component) { return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255)); }

// fill="#rrggbb", with fill-opacity when the colour is not opaque.
std::string paint(const Color& color) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(color.red), channel(color.green), channel(color.blue));
    std::string result = std::string(" fill=\"") + text + "\"";
    // Without the attribute SVG paints opaque, so it is written only below 1; a negative alpha
    // counts as 0.
    if (color.alpha < 1) result += " fill-opacity=\"" + number(std::max(color.alpha, 0.0)) + "\"";
    return result;
}

std::string rectangle(const Rect& rect) {
    return "x=\"" + number(rect.x) + "\" y=\"" + number(rect.y) + "\" width=\"" + number(rect.width) + "\" height=\"" +
           number(rect.height) + "\"";
}

}  // namespace

std::optional<std::string> svgDocument(const DisplayList& drawing, Size size) {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    document += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(size.width) +
                "\" height=\"" + number(size.height) + "\" viewBox=\"0 0 " + number(size.width) + " " +
                number(size.height) + "\">\n";
    for (const DrawCommand& command : drawing) {
        std::optional<std::string> shape = std::visit(
            [](const auto& item) -> std::optional<std::string> {
                using Item = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<Item, FillRect>) {
                    return "<rect " + rectangle(item.rect) + paint(item.color) + "/>";
                } else if constexpr (std::is_same_v<Item, FillRoundedRect>) {
                    // SVG clamps the radius to half of each side, as painters do.
                    return "<rect " + rectangle(item.rect) + " rx=\"" + number(item.cornerRadius) + "\"" +
                           paint(item.color) + "/>";
                } else if constexpr (std::is_same_v<Item, FillTriangle>) {
                    // Pairs are joined by single spaces, as in "0,0 4,2 0,4".
                    std::string points;
                    for (const Point& point : item.points) {
                        if (!points.empty()) points += ' ';
                        points += number(point.x) + "," + number(point.y);
                    }
                    return "<polygon points=\"" + points + "\"" + paint(item.color) + "/>";
                } else {
                    return std::nullopt;
                }
            },
            command);
        // The visitor's return leaves only the lambda, so an empty shape has to end the function
        // here.
        if (!shape) return std::nullopt;
        document += "  " + *shape + "\n";
    }
    document += "</svg>\n";
    return document;
}

}  // namespace peakwell
