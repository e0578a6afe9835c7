#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/shell/viewer_menu_navigation.hpp"

namespace peakwell {

// One clickable line of the meter window's context popover, as the toolkit
// draws it: a check mark column, the title, and optionally a symbol at the
// right end. The toolkit only draws the row and calls `choose` on a click
// (and `hover` as the pointer enters and leaves a row that opens a page).
//
// The toolkit may close the popover from inside `choose`; it must not
// destroy the row whose action is running until that action returns.
struct ViewerMenuRow {
    // Names of the system symbols the rows use.
    static constexpr const char* chevronSymbol = "chevron.right";
    static constexpr const char* checkmarkSymbol = "checkmark";
    static constexpr const char* checkedValue = "Checked";
    static constexpr const char* uncheckedValue = "Unchecked";

    std::string title;
    // The symbol drawn at the right end: "chevron.right" on rows that open a page.
    std::optional<std::string> trailing;
    // Absent: not a checkable row. Otherwise whether the check mark shows.
    std::optional<bool> checked;
    std::function<void()> choose;

    // Rows that open a page: that page, whether it is the page shown (drawn
    // with the highlight and announced as selected), and the pointer's
    // entering (true) and leaving (false).
    std::optional<ViewerMenuNavigation::Detail> detail;
    bool highlighted = false;
    std::function<void(bool entered)> hover;

    // The accessibility label is the title; the value is "Checked" or
    // "Unchecked" for checkable rows and empty otherwise.
    std::string accessibilityValue() const {
        if (!checked) return {};
        return *checked ? checkedValue : uncheckedValue;
    }
};

}  // namespace peakwell
