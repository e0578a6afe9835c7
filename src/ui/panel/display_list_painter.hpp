#pragma once

#include <QRegion>

#include "core/display/draw_command.hpp"
#include "core/display/meter_panel_picture.hpp"

class QPainter;

namespace peakwell::ui {

class FontCatalog;

// Replays the core's display lists with QPainter: antialiased fills,
// rounded rectangles, triangles, clips to rounded rectangles, and one-line
// texts that shrink to their minimum scale and then truncate.
class DisplayListPainter {
public:
    explicit DisplayListPainter(const FontCatalog& fonts) : fonts_(fonts) {}

    void paint(QPainter& painter, const DisplayList& list) const;
    void paint(QPainter& painter, const DrawCommand& command) const;

    // The whole panel picture; with `dirty`, strips outside it are skipped
    // (the rest is cheap and clipped by the toolkit anyway).
    void paint(QPainter& painter, const MeterPanelPicture& picture, const QRegion* dirty = nullptr) const;

private:
    void drawText(QPainter& painter, const DrawText& text) const;

    const FontCatalog& fonts_;
    mutable DisplayList scratch_;
};

}  // namespace peakwell::ui
