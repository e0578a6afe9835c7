#pragma once

#include <QRegion>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QWidget;

namespace peakwell::ui {

// Paints part of a widget straight into its window's backing store, outside
// the widget toolkit's paint cycle, and hands the display server only the
// rectangles whose pixels changed.
//
// Why: on X11 without shared memory Qt sends the bounding rectangle of every
// repainted region, and a meter frame changes a few narrow columns spread
// over the whole window, so Qt would send nearly the whole window 30 times a
// second. Sending only those columns sends a fraction of the bytes. The
// area is painted as one rectangle all the same, because Qt's regions of
// many narrow columns of different heights fall apart into hundreds of
// pieces that cost more to clip, clear and merge than painting the pixels
// between them again. The backing store stays what Qt's own painting would
// have left, and Qt sends the area to its own copy on the server before it
// next shows anything from there.
//
// Only where that is known to hold (an X11 window at a pixel ratio of 1,
// with 32-bit pixels in the server's byte order); elsewhere paint() does
// nothing and answers false, and the caller repaints through Qt.
class DirectWindowPainter {
public:
    // Draws `area`, given in the widget's coordinates; the painter is
    // clipped to it and in the widget's coordinates.
    using Paint = std::function<void(QPainter&, const QRegion&)>;

    explicit DirectWindowPainter(QWidget& widget);
    ~DirectWindowPainter();
    DirectWindowPainter(const DirectWindowPainter&) = delete;
    DirectWindowPainter& operator=(const DirectWindowPainter&) = delete;

    // Paints `area` of the widget with `paint` and shows the `changed`
    // rectangles within it at once (the rest of the area must come out as
    // the window shows it already); false, with nothing painted, when this
    // window cannot take that path.
    bool paint(const QRect& area, const std::vector<QRect>& changed, const Paint& paint);

private:
    struct Server;
    QWidget& widget_;
    std::unique_ptr<Server> server_;
};

}  // namespace peakwell::ui
