/*
 * Reads a menu back through the system's menu queries, depth first, and appends its rows to one
 * string shared by the whole recursion. A submenu's rows thus land right after the row that opens
 * it, one depth higher.
 */
#include "win32/menus/menu_rows_text.hpp"

#include <vector>

#include "core/platform/windows/windows_text.hpp"

namespace peakwell::win32 {
namespace {

void describe(HMENU menu, int depth, std::string& text) {
    const int count = GetMenuItemCount(menu);
    // GetMenuItemCount gives -1 for a handle that is no menu, and the loop then does not run.
    for (int index = 0; index < count; ++index) {
        std::vector<wchar_t> title(256, L'\0');
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        item.dwTypeData = title.data();
        // One place less than the buffer holds: a title is read up to 255 characters, and the last
        // zero stays.
        item.cch = static_cast<UINT>(title.size() - 1);
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &item)) continue;
        const bool separator = (item.fType & MFT_SEPARATOR) != 0;
        text += std::to_string(depth);
        text += (item.fState & MFS_CHECKED) ? "\tchecked" : "\t-";
        text += (item.fState & MFS_DISABLED) ? "\tdisabled" : "\tenabled";
        text += separator ? "\tseparator" : item.hSubMenu ? "\tsubmenu" : "\trow";
        // A separator keeps an empty title field, so the rectangle is the sixth field in its line
        // too.
        text += '\t' + (separator ? std::string() : windows_text::utf8(title.data()));
        RECT place{};
        text += '\t';
        if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &place) && place.right > place.left) {
            text += std::to_string(place.left) + ',' + std::to_string(place.top) + ',' + std::to_string(place.right) +
                    ',' + std::to_string(place.bottom);
        }
        text += '\n';
        if (item.hSubMenu) describe(item.hSubMenu, depth + 1, text);
    }
}

}  // namespace

std::string menuRowsText(HMENU menu) {
    std::string text;
    if (menu) describe(menu, 0, text);
    return text;
}

}  // namespace peakwell::win32
