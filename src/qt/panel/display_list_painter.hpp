#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRegion>
#include <QGlyphRun>
#include <QRawFont>
#include <QRgb>
#include <QList>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/display/draw_command.hpp"
#include "core/display/meter_panel_picture.hpp"

class QPainter;

namespace peakwell::ui {

class FontCatalog;

// Replays the core's display lists with QPainter: antialiased fills,
// rounded rectangles, triangles, clips to rounded rectangles, and one-line
// texts that shrink to their minimum scale and then truncate.
//
// It runs 30 times a second for every meter, so it avoids what is costly in
// QPainter: a rounded clip is applied only when something drawn reaches its
// corners (a level band cut by its track's corners is filled as that exact
// shape instead), rounded shapes are built once per size, texts are laid
// out once per text and font, and the values' readouts are drawn together,
// one glyph run per font and colour.
class DisplayListPainter {
public:
    explicit DisplayListPainter(const FontCatalog& fonts) : fonts_(fonts) {}

    void paint(QPainter& painter, const DisplayList& list) const;
    void paint(QPainter& painter, const DrawCommand& command) const;

    // The whole panel picture, or one of its layers: `fixed` is everything
    // the values do not change (background, dividers, scales, numbers,
    // empty tracks), `values` what they draw over it. With `dirty`, the
    // strips, scales and texts outside it are skipped (the rest is cheap and
    // clipped by the toolkit).
    void paint(QPainter& painter, const MeterPanelPicture& picture, const QRegion* dirty = nullptr,
               MeterStrip::Layer layer = MeterStrip::Layer::all) const;

private:
    struct Clip {
        Rect rect;
        double radius = 0;
        bool applied = false;
    };
    // A text as it is drawn: the string after shrinking and truncation, its
    // font and box; once it has been drawn twice also its shaped glyphs, so
    // that texts that stay (numbers, labels) are shaped only once while
    // readouts that change every frame never pay for keeping them.
    struct TextLayout {
        QString string;
        QFont font;
        double width = 0;
        double height = 0;
        double ascent = 0;
        int uses = 0;
        QList<QGlyphRun> glyphs;
    };

    void fillRect(QPainter& painter, const FillRect& fill) const;
    // A rectangle on whole device pixels across (sides rounded to the nearest
    // pixel edge, or antialiased with `smoothSides`) and antialiased down.
    void fillExact(QPainter& painter, const QRectF& rect, const QColor& color, bool smoothSides = false) const;
    void fillRoundedRect(QPainter& painter, const Rect& rect, double radius, const QColor& color) const;
    // The part of the rounded rectangle `shape` between two heights.
    void fillRoundedBand(QPainter& painter, const Rect& shape, double radius, double top, double bottom,
                         const QColor& color) const;
    void drawText(QPainter& painter, const DrawText& text) const;
    // Draws the glyphs held back for drawing together.
    void drawHeldGlyphs(QPainter& painter) const;
    // Applies every clip not applied yet unless `bounds` stays clear of their corners.
    void clipFor(QPainter& painter, const Rect& bounds) const;
    void applyClips(QPainter& painter) const;
    const QPainterPath& roundedPath(Size size, double radius) const;
    TextLayout& layout(const DrawText& text) const;

    const FontCatalog& fonts_;
    mutable DisplayList scratch_;
    mutable std::vector<Clip> clips_;
    mutable const QRegion* dirty_ = nullptr;  // while a picture is painted with one
    mutable std::map<std::tuple<double, double, double>, QPainterPath> paths_;
    // Laid-out texts by everything but the string that decides their layout
    // (a handful of styles), then by the string: readouts are short enough to
    // be looked up without building a key on the heap.
    struct TextStyle {
        TextFont font;
        double maxWidth = 0;
        double minimumScaleFactor = 1;
        TextTruncation truncation = TextTruncation::tail;
        bool operator==(const TextStyle&) const = default;
    };
    struct StyledTexts {
        TextStyle style;
        std::unordered_map<std::string, TextLayout> layouts;
    };
    mutable std::vector<StyledTexts> texts_;
    // Shaped glyphs held back while the values are painted: nothing the
    // values draw later reaches a readout, and each glyph run costs QPainter
    // far more than each glyph in it.
    struct HeldGlyphs {
        QRawFont font;
        QRgb color = 0;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    mutable bool holdGlyphs_ = false;
    mutable std::vector<HeldGlyphs> heldGlyphs_;
};

}  // namespace peakwell::ui
