#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/shell/viewer_menu_navigation.hpp"
#include "core/shell/viewer_menu_row.hpp"

namespace peakwell {

// What the right-hand column of the context popover shows for the current
// page: a small title and rows (channel choices or group visibility), or
// the opacity control, which brings its own title.
struct ViewerMenuPage {
    ViewerMenuNavigation::Detail detail = ViewerMenuNavigation::Detail::visibility();
    // The page's title line; none on the opacity page.
    std::optional<std::string> title;
    std::vector<ViewerMenuRow> rows;
    // Channel pages: the channel count whose row is scrolled to the centre
    // when the list first appears (the row of count n is rows[n − 1]).
    std::optional<int> centredChoice;

    bool showsOpacityControl() const { return detail.kind() == ViewerMenuNavigation::Detail::Kind::opacity; }
    // Channel choices scroll (with visible indicators); the other pages do not.
    bool scrolls() const { return detail.kind() == ViewerMenuNavigation::Detail::Kind::select; }
};

}  // namespace peakwell
