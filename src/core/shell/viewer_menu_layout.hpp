#pragma once

#include "core/platform/geometry.hpp"
#include "core/platform/text_metrics.hpp"

namespace peakwell {

// The fixed measures of the meter window's context popover, in points. The
// toolkit lays the popover out with these; the content itself comes from
// ViewerMenuContent.
struct ViewerMenuLayout {
    static constexpr Size contentSize{388, 326};
    // The whole popover: a column with this spacing and padding on all sides.
    static constexpr double spacing = 6;
    static constexpr double padding = 6;

    // Header line: the connection status, at most two lines.
    static constexpr TextFont headerFont = TextFont::system(11, FontWeight::medium);
    static constexpr int headerMaximumLines = 2;
    static constexpr double headerMinimumHeight = 23;
    static constexpr double textLeadingPadding = 27;
    static constexpr double textTrailingPadding = 8;

    // Left column of rows and right column of the page, `spacing` apart.
    static constexpr double mainColumnWidth = 197;
    static constexpr double mainColumnSpacing = 1;
    static constexpr double pageSpacing = 2;
    static constexpr double channelChoiceSpacing = 1;
    // Vertical padding of the dividers between sections of the left column.
    static constexpr double dividerPadding = 3;

    // The page title line.
    static constexpr TextFont pageTitleFont = TextFont::system(11, FontWeight::semibold);
    static constexpr double pageTitleHeight = 23;

    // Rows: [check mark] title … [trailing symbol].
    static constexpr TextFont rowFont = TextFont::system(12);
    static constexpr double rowHeight = 23;
    static constexpr double rowHorizontalPadding = 8;
    static constexpr double rowItemSpacing = 7;
    static constexpr double checkmarkWidth = 12;
    static constexpr double trailingSymbolWidth = 8;
    // The shown page's row: the primary colour at this opacity, rounded corners.
    static constexpr double highlightOpacity = 0.09;
    static constexpr double highlightCornerRadius = 4;
};

}  // namespace peakwell
