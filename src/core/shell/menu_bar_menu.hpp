#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/platform/geometry.hpp"

namespace peakwell {

// The menu of the menu-bar item, top to bottom, and the states its items
// show. The toolkit builds the menu once from `entries` (no item has a key
// equivalent) and, each time the menu opens, sets the states from the
// controller's State. Only the status line changes its title.
struct MenuBarMenu {
    enum class Item {
        status,       // the connection status line; disabled
        viewer,       // on while the meter window is visible
        liveMeters,   // on while the item shows live meters
        pin,          // on while the window floats
        opacity,      // opens the submenu with the opacity control
        shareMeters,  // on while meters are shared with mobile devices
        connectionSettings,
        connectionHelp,
        quit,
        separator,
    };

    struct Entry {
        Item item;
        std::string_view title;  // empty for the status line (its text comes with the State) and separators
        bool checkable;
        bool enabled;
    };

    static constexpr std::array<Entry, 13> entries{{
        {Item::status, "", false, false},
        {Item::separator, "", false, false},
        {Item::viewer, "Show Viewer", true, true},
        {Item::liveMeters, "Show Meters in Menu Bar", true, true},
        {Item::separator, "", false, false},
        {Item::pin, "Always on Top", true, true},
        {Item::opacity, "Viewer Opacity", false, true},
        {Item::separator, "", false, false},
        {Item::shareMeters, "Share Meters with Mobile", true, true},
        {Item::connectionSettings, "Connection Settings\u2026", false, true},
        {Item::connectionHelp, "Connection Help", false, true},
        {Item::separator, "", false, false},
        {Item::quit, "Quit", false, true},
    }};

    // The opacity item's submenu: this title, items not enabled
    // automatically, and one item hosting the opacity control at this size.
    static constexpr std::string_view opacitySubmenuTitle = "Viewer Opacity";
    static constexpr Size opacityControlSize{220, 100};

    // What the menu shows, taken afresh each time it opens.
    struct State {
        std::string statusTitle;
        bool viewerOn = false;
        bool liveMetersOn = false;
        bool pinOn = false;
        bool shareMetersOn = false;
        // The sharing row's tooltip: where browsers find the meters while
        // sharing is on; empty otherwise.
        std::string shareMetersToolTip;

        // The state of a checkable item (false for every other item).
        bool isOn(Item item) const {
            switch (item) {
                case Item::viewer: return viewerOn;
                case Item::liveMeters: return liveMetersOn;
                case Item::pin: return pinOn;
                case Item::shareMeters: return shareMetersOn;
                default: return false;
            }
        }

        bool operator==(const State&) const = default;
    };
};

}  // namespace peakwell
