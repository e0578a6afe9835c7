#pragma once

#include <vector>

#include "core/display/draw_command.hpp"

namespace peakwell {

// The program's application icon (launcher, window frames, software
// centres): the three bars of the tray's static icon standing as level
// meters on a dark tile, in the meter window's colours. It is drawn anew for
// each size rather than scaled from one large picture: every bar, track and
// colour band lies on whole pixels, so a 16-pixel launcher icon is as sharp
// as the 256-pixel one. Only the tile's rounded corners are smooth.
//
// Coordinates are image pixels: origin top-left, y down.
struct ApplicationIcon {
    // Where the parts go in a `pixels` × `pixels` image.
    struct Layout {
        int pixels = 0;
        int tileInset = 0;        // free margin around the tile on every side
        double cornerRadius = 0;  // of the tile
        int barWidth = 0;
        int barPitch = 0;             // left edge to left edge of neighbouring bars
        int left = 0;                 // x of the first bar
        int top = 0;                  // y of the top of the tracks
        int trackHeight = 0;          // the tallest bar fills its track
        std::vector<int> barHeights;  // one per bar of the tray icon, in its order
        bool operator==(const Layout&) const = default;
    };

    static Layout layout(int pixels);

    // The tile, then each bar's track and its green, yellow and red bands
    // (bottom up, empty bands left out).
    static DisplayList draw(int pixels);
};

}  // namespace peakwell
