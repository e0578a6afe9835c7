#include "win32/window/meter_panel_view.hpp"

#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "win32/platform/coalesced_change.hpp"

namespace peakwell::win32 {

MeterPanelView::MeterPanelView(MainLoop& loop, MeterModel& model, MeterFeed& feed, const GdiplusFonts& fonts,
                               Invalidate invalidate)
    : model_(model), feed_(feed), painter_(fonts), invalidate_(std::move(invalidate)) {
    modelChanged_ = coalescedChange(loop, model.objectWillChange(), [this] { layOut(); });
    feedChanged_ = coalescedChange(loop, feed.objectWillChange(), [this] { refreshStrips(); });
}

void MeterPanelView::resize(Size size) {
    if (size == size_ && layout_) return;
    size_ = size;
    layOut();
}

void MeterPanelView::layOut() {
    stacked_ = MeterPanel::isStacked(model_, size_);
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
    const PanelRedraw redraw = redrawOf(picture_, next);
    picture_ = std::move(next);
    for (const Rect& region : redraw.regions) invalidate_(region);
}

void MeterPanelView::paint(Gdiplus::Graphics& graphics) const { painter_.paint(graphics, picture_); }

}  // namespace peakwell::win32
