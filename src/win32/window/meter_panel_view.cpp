/*
 * Composes the meter panel's picture, paints it and answers clicks on its one button. A model
 * change or a new size goes through layOut(), which renews the layout and the whole picture; a
 * feed change goes through refreshStrips(), which keeps the layout and asks only for the differing
 * regions. paint() and click() both work from picture_, so a click is tested against the picture
 * composed last.
 */
#include "win32/window/meter_panel_view.hpp"

#include "core/meters/meter_feed.hpp"
#include "core/platform/windows/windows_text.hpp"
#include "core/meters/meter_model.hpp"
#include "win32/platform/coalesced_change.hpp"

namespace peakwell::win32 {

MeterPanelView::MeterPanelView(MainLoop& loop, MeterModel& model, MeterFeed& feed, const GdiplusFonts& fonts,
                               Invalidate invalidate)
    : model_(model), feed_(feed), painter_(fonts), invalidate_(std::move(invalidate)) {
    // Both callbacks use this object. The subscriptions are the last members declared, so they are
    // destroyed before the members the callbacks work on.
    modelChanged_ = coalescedChange(loop, model.objectWillChange(), [this] { layOut(); });
    feedChanged_ = coalescedChange(loop, feed.objectWillChange(), [this] { refreshStrips(); });
}

void MeterPanelView::resize(Size size) {
    // Without a layout even an equal size goes on, so a first call with the initial size still
    // lays out.
    if (size == size_ && layout_) return;
    size_ = size;
    layOut();
}

void MeterPanelView::layOut() {
    stacked_ = MeterPanel::isStacked(model_, size_);
    // The layout depends on stacked_, and the picture on both, so the three are renewed in this
    // order.
    layout_ = MeterDeckLayout(model_, size_, stacked_);
    picture_ = MeterPanel::compose(model_, *layout_, stacked_, feed_.readings().get(), feed_.faderMotionUntil(), size_,
                                   MeterPanel::Options{});
    // Reporting may notify the model's observers, which lays out once more on
    // the next turn with the same result: the frames are then equal and
    // nothing is reported again.
    MeterPanel::reportFrames(model_, picture_);
    invalidate_(std::nullopt);
}

void MeterPanelView::refreshStrips() {
    if (!layout_) {
        layOut();
        return;
    }
    MeterPanelPicture next = MeterPanel::compose(model_, *layout_, stacked_, feed_.readings().get(),
                                                 feed_.faderMotionUntil(), size_, MeterPanel::Options{});
    // The comparison needs the old picture, so it comes before the move; the regions are asked for
    // only once picture_ holds the new one.
    const PanelRedraw redraw = redrawOf(picture_, next);
    picture_ = std::move(next);
    for (const Rect& region : redraw.regions) invalidate_(region);
}

void MeterPanelView::paint(Gdiplus::Graphics& graphics) const {
    painter_.paint(graphics, picture_);
    // With no group shown the panel hosts its one control: the button's
    // title with the pop-up indicator, as a pop-up menu's title looks.
    if (const auto& button = picture_.viewChannelsButton) {
        painter_.paint(graphics, DrawCommand{DrawText{.text = std::string(ViewChannelsButton::title) + " \u25BE",
                                                      .font = ViewChannelsButton::font,
                                                      .color = {0.87, 0.87, 0.87, 1},
                                                      .position = {button->frame.midX(), button->frame.midY()},
                                                      .anchor = TextAnchor::center,
                                                      .maxWidth = button->frame.width + 16}});
    }
}

bool MeterPanelView::click(Point point, POINT screen, HWND owner) {
    const auto& button = picture_.viewChannelsButton;
    if (!button || point.x < button->frame.minX() || point.x > button->frame.maxX() || point.y < button->frame.minY() ||
        point.y > button->frame.maxY()) {
        return false;
    }
    const HMENU menu = CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenuEx returns 0 when the menu is dismissed. The third
    // toggle has id 3 and is found at toggles[2].
    UINT id = 1;
    for (const auto& toggle : button->toggles) {
        AppendMenuW(menu, MF_STRING | (model_.isVisible(toggle.group) ? MF_CHECKED : MF_UNCHECKED), id++,
                    windows_text::wide(toggle.title).c_str());
    }
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, owner, nullptr));
    DestroyMenu(menu);
    if (chosen >= 1 && chosen <= button->toggles.size()) {
        const auto& toggle = button->toggles[chosen - 1];
        model_.setVisible(!model_.isVisible(toggle.group), toggle.group);
    }
    // The click counts as handled even when nothing was chosen, since it landed on the button.
    return true;
}

}  // namespace peakwell::win32
