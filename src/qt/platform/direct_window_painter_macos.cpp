#include "qt/platform/direct_window_painter.hpp"

namespace peakwell::ui {

// A Mac window server takes the whole backing store on every flush; Qt's
// own repaint serves there.
struct DirectWindowPainter::Server {};

DirectWindowPainter::DirectWindowPainter(QWidget& widget) : widget_(widget) {}

DirectWindowPainter::~DirectWindowPainter() = default;

bool DirectWindowPainter::paint(const QRect&, const std::vector<QRect>&, const Paint&) { return false; }

}  // namespace peakwell::ui
