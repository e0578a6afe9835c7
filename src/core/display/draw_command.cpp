/*
 * Turns text anchors into box corners and shifts drawing commands, so that a drawing made in its
 * own coordinates can be placed inside another. Appending goes through the single-command shift,
 * which changes a copy and leaves the source command as it was.
 */
#include "core/display/draw_command.hpp"

#include <type_traits>

namespace peakwell {

namespace {

Rect moved(Rect rect, double dx, double dy) {
    rect.x += dx;
    rect.y += dy;
    return rect;
}

Point moved(Point point, double dx, double dy) { return {point.x + dx, point.y + dy}; }

}  // namespace

Point textBoxOrigin(Point position, TextAnchor anchor, Size size) {
    double x = position.x;
    double y = position.y;
    // The first switch settles x and the second y; anchors on the leading or top edge fall to the
    // default and keep the coordinate. A 40 by 10 box centred on (100, 50) starts at (80, 45).
    switch (anchor) {
        case TextAnchor::top:
        case TextAnchor::center:
        case TextAnchor::bottom: x -= size.width / 2; break;
        case TextAnchor::topTrailing:
        case TextAnchor::trailing:
        case TextAnchor::bottomTrailing: x -= size.width; break;
        default: break;
    }
    switch (anchor) {
        case TextAnchor::leading:
        case TextAnchor::center:
        case TextAnchor::trailing: y -= size.height / 2; break;
        case TextAnchor::bottomLeading:
        case TextAnchor::bottom:
        case TextAnchor::bottomTrailing: y -= size.height; break;
        default: break;
    }
    return {x, y};
}

DrawCommand translated(const DrawCommand& command, double dx, double dy) {
    return std::visit(
        [dx, dy](auto copy) -> DrawCommand {
            using T = decltype(copy);
            // PopClip has no coordinates and passes unchanged; a new command type with coordinates
            // needs its own branch here, or it would stay in place.
            if constexpr (std::is_same_v<T, FillRect> || std::is_same_v<T, FillRoundedRect> ||
                          std::is_same_v<T, PushClip>) {
                copy.rect = moved(copy.rect, dx, dy);
            } else if constexpr (std::is_same_v<T, FillTriangle>) {
                for (auto& point : copy.points) point = moved(point, dx, dy);
            } else if constexpr (std::is_same_v<T, DrawText>) {
                copy.position = moved(copy.position, dx, dy);
            }
            return copy;
        },
        command);
}

void appendTranslated(DisplayList& into, const DisplayList& from, double dx, double dy) {
    into.reserve(into.size() + from.size());
    for (const auto& command : from) into.push_back(translated(command, dx, dy));
}

}  // namespace peakwell
