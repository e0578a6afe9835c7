#include "win32/menus/window_menu.hpp"

#include <memory>
#include <string>

#include "win32/menus/tray_menu.hpp"

namespace peakwell::win32 {
namespace {

// A row as the menu shows it; its action runs the core row's own.
MenuRow menuRow(const ViewerMenuRow& row, bool radio) {
    return {row.title, true, row.checked, radio && row.checked.has_value(), row.choose};
}

}  // namespace

void WindowMenu::build(PopupMenu& menu, const ViewerMenuContent& content, ViewerOpacityControl& opacity) {
    using Kind = ViewerMenuNavigation::Detail::Kind;
    PopupMenu::Builder root = menu.root();
    root.add({content.statusText(), false, std::nullopt, false, {}});
    for (const auto& section : content.mainColumn()) {
        root.addSeparator();
        for (const ViewerMenuRow& row : section) {
            if (!row.detail) {
                root.add(menuRow(row, false));
                continue;
            }
            PopupMenu::Builder page = root.addSubmenu(row.title);
            if (row.detail->kind() == Kind::opacity) {
                TrayMenu::addOpacityRows(page, opacity);
                continue;
            }
            // Channel counts are one choice among many; groups are shown each on its own.
            const bool radio = row.detail->kind() == Kind::select;
            for (const ViewerMenuRow& choice : content.pageFor(*row.detail).rows) page.add(menuRow(choice, radio));
        }
    }
}

bool WindowMenu::show(ViewerContextMenu& contextMenu, ViewerOpacityControl& opacity, const MenuOwner& owner,
                      Point location, Rect bounds, POINT screen) {
    // The menu has closed by the time a row acts: nothing is left to dismiss.
    const std::shared_ptr<ViewerMenuContent> content = contextMenu.show(location, bounds, true, [] {});
    PopupMenu menu;
    build(menu, *content, opacity);
    const bool chosen = menu.show(owner, screen, PopupMenu::Opening::window);
    content->popoverDidClose();
    return chosen;
}

}  // namespace peakwell::win32
