#include "qt/panel/display_list_painter.hpp"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <QTextLayout>
#include <limits>
#include <algorithm>
#include <cmath>

#include "qt/platform/font_catalog.hpp"
#include "qt/platform/qt_values.hpp"

namespace peakwell::ui {
namespace {

// Shapes, and texts of one style, kept at most; past it the caches start
// afresh (level readouts change all the time, channel numbers and labels
// never).
constexpr std::size_t cacheLimit = 4096;
// Text styles kept at most (a style is a font with a width to fit).
constexpr std::size_t styleLimit = 64;
constexpr double epsilon = 1e-9;

// One axis of a rectangle in device pixels: at most a partly covered first
// pixel, the fully covered run, and a partly covered last pixel.
struct PixelSpan {
    double from;  // device pixels
    double to;
    double coverage;  // 0 … 1
};

int pixelSpans(double from, double to, PixelSpan (&spans)[3]) {
    int count = 0;
    const double first = std::floor(from);
    if (std::floor(to) == first || to - from <= 0) {
        if (to > from) spans[count++] = {first, first + 1, to - from};
        return count;
    }
    const double innerFrom = std::ceil(from);
    const double innerTo = std::floor(to);
    if (innerFrom > from) spans[count++] = {first, innerFrom, innerFrom - from};
    if (innerTo > innerFrom) spans[count++] = {innerFrom, innerTo, 1};
    if (to > innerTo) spans[count++] = {innerTo, innerTo + 1, to - innerTo};
    return count;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// Whether `bounds` lies inside the rounded rectangle without reaching into
// any of its corner squares, where the rounding would cut it.
bool clearOfCorners(const Rect& bounds, const Rect& clip, double radius) {
    if (bounds.minX() < clip.minX() - epsilon || bounds.maxX() > clip.maxX() + epsilon ||
        bounds.minY() < clip.minY() - epsilon || bounds.maxY() > clip.maxY() + epsilon) {
        return false;
    }
    if (radius <= 0) return true;
    const Rect corners[] = {{clip.minX(), clip.minY(), radius, radius},
                            {clip.maxX() - radius, clip.minY(), radius, radius},
                            {clip.minX(), clip.maxY() - radius, radius, radius},
                            {clip.maxX() - radius, clip.maxY() - radius, radius, radius}};
    return std::none_of(std::begin(corners), std::end(corners), [&](const Rect& c) { return overlaps(bounds, c); });
}

// How far the rounded rectangle's outline lies inside its sides at height y.
double cornerInset(const Rect& clip, double radius, double y) {
    const double fromEnd = std::min(y - clip.minY(), clip.maxY() - y);
    if (fromEnd >= radius) return 0;
    const double offset = radius - std::max(fromEnd, 0.0);
    return radius - std::sqrt(std::max(radius * radius - offset * offset, 0.0));
}

}  // namespace

namespace {

// Rectangles are antialiased by hand (fillExact) on whole pixels; only the
// few slanted shapes turn QPainter's antialiasing on for themselves.
class AntialiasingOff {
public:
    explicit AntialiasingOff(QPainter& painter)
        : painter_(painter), was_(painter.testRenderHint(QPainter::Antialiasing)) {
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    ~AntialiasingOff() { painter_.setRenderHint(QPainter::Antialiasing, was_); }
    AntialiasingOff(const AntialiasingOff&) = delete;
    AntialiasingOff& operator=(const AntialiasingOff&) = delete;

private:
    QPainter& painter_;
    bool was_;
};

}  // namespace

void DisplayListPainter::paint(QPainter& painter, const DisplayList& list) const {
    const AntialiasingOff byHand(painter);
    for (const auto& command : list) paint(painter, command);
}

void DisplayListPainter::paint(QPainter& painter, const DrawCommand& command) const {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, FillRect>) {
                fillRect(painter, c);
            } else if constexpr (std::is_same_v<T, FillRoundedRect>) {
                // A shape that is the clip itself (the panel's background) needs no clip.
                const bool isClip =
                    !clips_.empty() && clips_.back().rect == c.rect && c.cornerRadius >= clips_.back().radius;
                if (!isClip) clipFor(painter, c.rect);
                fillRoundedRect(painter, c.rect, c.cornerRadius, qtColor(c.color));
            } else if constexpr (std::is_same_v<T, FillTriangle>) {
                double left = c.points[0].x, right = left, top = c.points[0].y, bottom = top;
                for (const Point& point : c.points) {
                    left = std::min(left, point.x);
                    right = std::max(right, point.x);
                    top = std::min(top, point.y);
                    bottom = std::max(bottom, point.y);
                }
                clipFor(painter, {left, top, right - left, bottom - top});
                const QPointF points[3] = {
                    {c.points[0].x, c.points[0].y}, {c.points[1].x, c.points[1].y}, {c.points[2].x, c.points[2].y}};
                painter.setPen(Qt::NoPen);
                painter.setBrush(qtColor(c.color));
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.drawPolygon(points, 3);
                painter.setRenderHint(QPainter::Antialiasing, false);
            } else if constexpr (std::is_same_v<T, DrawText>) {
                drawText(painter, c);
            } else if constexpr (std::is_same_v<T, PushClip>) {
                clips_.push_back({c.rect, c.cornerRadius, false});
            } else if constexpr (std::is_same_v<T, PopClip>) {
                if (clips_.empty()) return;
                if (clips_.back().applied) painter.restore();
                clips_.pop_back();
            }
        },
        command);
}

void DisplayListPainter::clipFor(QPainter& painter, const Rect& bounds) const {
    for (const Clip& clip : clips_) {
        if (!clip.applied && !clearOfCorners(bounds, clip.rect, clip.radius)) {
            applyClips(painter);
            return;
        }
    }
}

void DisplayListPainter::applyClips(QPainter& painter) const {
    for (Clip& clip : clips_) {
        if (clip.applied) continue;
        painter.save();
        QPainterPath path = roundedPath(clip.rect.size(), clip.radius).translated(clip.rect.x, clip.rect.y);
        painter.setClipPath(path, Qt::IntersectClip);
        clip.applied = true;
    }
}

// Fills on whole device pixels, the partly covered ones with their coverage
// as opacity: a fraction of the work of QPainter's general antialiasing, the
// costliest step of painting meters 30 times a second. Bars and tracks keep
// crisp sides, as the tray's meters do; their tops and bottoms stay exact.
void DisplayListPainter::fillExact(QPainter& painter, const QRectF& rect, const QColor& color, bool smoothSides) const {
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    PixelSpan columns[3];
    int columnCount = 0;
    if (smoothSides) {
        columnCount = pixelSpans(rect.left() * scale, rect.right() * scale, columns);
    } else {
        const double left = std::round(rect.left() * scale);
        const double right = std::round(rect.right() * scale);
        if (right > left) {
            columns[columnCount++] = {left, right, 1};
        } else if (rect.width() > 0) {
            // Narrower than a pixel: one column, as opaque as it is wide.
            const double column = std::floor(rect.left() * scale);
            columns[columnCount++] = {column, column + 1, std::min(rect.width() * scale, 1.0)};
        }
    }
    PixelSpan rows[3];
    const int rowCount = pixelSpans(rect.top() * scale, rect.bottom() * scale, rows);
    const double alpha = color.alphaF();
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            QColor partial = color;
            const double coverage = rows[r].coverage * columns[c].coverage;
            if (coverage < 1) partial.setAlphaF(static_cast<float>(alpha * coverage));
            painter.fillRect(QRectF(columns[c].from / scale, rows[r].from / scale,
                                    (columns[c].to - columns[c].from) / scale, (rows[r].to - rows[r].from) / scale),
                             partial);
        }
    }
}

void DisplayListPainter::fillRoundedBand(QPainter& painter, const Rect& shape, double radius, double top, double bottom,
                                         const QColor& color) const {
    top = std::max(top, shape.minY());
    bottom = std::min(bottom, shape.maxY());
    if (!(bottom > top)) return;
    // The straight middle is one rectangle. Where the corners round the
    // ends, each device-pixel row is a rectangle as wide as the outline at
    // the row's middle: the coverage of the exact shape, row by row, for a
    // fraction of what a curved outline costs QPainter. Rows never overlap,
    // so no seam shows between the pieces.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double row = 1.0 / scale;
    const double endsTop = std::ceil((shape.minY() + radius) * scale) / scale;
    const double endsBottom = std::max(std::floor((shape.maxY() - radius) * scale) / scale, endsTop);
    // Corners of a pixel or more are drawn smooth; the tracks' fraction of a
    // pixel would only blur their sides.
    const bool smoothCorners = radius * scale >= 1.5;
    auto fillRows = [&](double from, double to) {
        for (double rowTop = std::floor(from * scale) / scale; rowTop < to; rowTop += row) {
            const double y0 = std::max(from, rowTop);
            const double y1 = std::min(to, rowTop + row);
            if (!(y1 > y0)) continue;
            const double inset = cornerInset(shape, radius, (y0 + y1) / 2);
            fillExact(painter, QRectF(shape.x + inset, y0, shape.width - 2 * inset, y1 - y0), color, smoothCorners);
        }
    };
    if (top < endsTop) fillRows(top, std::min(bottom, endsTop));
    const double middleTop = std::max(top, endsTop);
    const double middleBottom = std::min(bottom, endsBottom);
    if (middleBottom > middleTop)
        fillExact(painter, QRectF(shape.x, middleTop, shape.width, middleBottom - middleTop), color);
    if (bottom > endsBottom) fillRows(std::max(top, endsBottom), bottom);
}

void DisplayListPainter::fillRect(QPainter& painter, const FillRect& fill) const {
    // A band as wide as the innermost rounded clip (a level band in its
    // track) is filled as its exact shape when it reaches the corners.
    if (!clips_.empty() && !clips_.back().applied) {
        const Clip& clip = clips_.back();
        const bool fullWidth =
            std::abs(fill.rect.x - clip.rect.x) < epsilon && std::abs(fill.rect.width - clip.rect.width) < epsilon;
        const bool outerClear = std::all_of(clips_.begin(), clips_.end() - 1, [&](const Clip& outer) {
            return outer.applied || clearOfCorners(fill.rect, outer.rect, outer.radius);
        });
        if (fullWidth && outerClear && !clearOfCorners(fill.rect, clip.rect, clip.radius)) {
            fillRoundedBand(painter, clip.rect, clip.radius, fill.rect.minY(), fill.rect.maxY(), qtColor(fill.color));
            return;
        }
    }
    clipFor(painter, fill.rect);
    fillExact(painter, qtRect(fill.rect), qtColor(fill.color));
}

const QPainterPath& DisplayListPainter::roundedPath(Size size, double radius) const {
    const auto key = std::make_tuple(size.width, size.height, radius);
    auto found = paths_.find(key);
    if (found == paths_.end()) {
        if (paths_.size() >= cacheLimit) paths_.clear();
        QPainterPath path;
        if (radius > 0) {
            path.addRoundedRect(QRectF(0, 0, size.width, size.height), radius, radius);
        } else {
            path.addRect(QRectF(0, 0, size.width, size.height));
        }
        found = paths_.emplace(key, std::move(path)).first;
    }
    return found->second;
}

void DisplayListPainter::fillRoundedRect(QPainter& painter, const Rect& rect, double radius,
                                         const QColor& color) const {
    if (radius <= 0) {
        fillExact(painter, qtRect(rect), color);
        return;
    }
    fillRoundedBand(painter, rect, std::min(radius, std::min(rect.width, rect.height) / 2), rect.minY(), rect.maxY(),
                    color);
}

DisplayListPainter::TextLayout& DisplayListPainter::layout(const DrawText& text) const {
    const TextStyle style{text.font, text.maxWidth, text.minimumScaleFactor, text.truncation};
    auto styled =
        std::find_if(texts_.begin(), texts_.end(), [&](const StyledTexts& each) { return each.style == style; });
    if (styled == texts_.end()) {
        // A live resize brings new widths all the time.
        if (texts_.size() >= styleLimit) texts_.clear();
        styled = texts_.insert(texts_.end(), StyledTexts{style, {}});
    }
    auto& layouts = styled->layouts;
    if (const auto found = layouts.find(text.text); found != layouts.end()) return found->second;
    if (layouts.size() >= cacheLimit) layouts.clear();

    QString string = QString::fromUtf8(text.text.data(), static_cast<qsizetype>(text.text.size()));
    const QFontMetricsF& fullMetrics = fonts_.metrics(text.font);
    double ascent = fullMetrics.ascent();
    QFont font = fonts_.font(text.font);
    double width = fullMetrics.horizontalAdvance(string);
    double height = fullMetrics.height();
    if (width > text.maxWidth && width > 0) {
        const double scale = std::max(text.maxWidth / width, text.minimumScaleFactor);
        QFontMetricsF metrics = fullMetrics;
        if (scale < 1) {
            font = fonts_.scaled(text.font, scale);
            metrics = QFontMetricsF(font);
            width = metrics.horizontalAdvance(string);
            height = metrics.height();
            ascent = metrics.ascent();
        }
        if (width > text.maxWidth) {
            string =
                metrics.elidedText(string, text.truncation == TextTruncation::middle ? Qt::ElideMiddle : Qt::ElideRight,
                                   std::max(text.maxWidth, 0.0));
            width = metrics.horizontalAdvance(string);
        }
    }
    TextLayout result;
    result.string = std::move(string);
    result.font = std::move(font);
    result.width = width;
    result.height = height;
    result.ascent = ascent;
    return layouts.emplace(text.text, std::move(result)).first->second;
}

void DisplayListPainter::drawText(QPainter& painter, const DrawText& text) const {
    TextLayout& laidOut = layout(text);
    const Point corner = textBoxOrigin(text.position, text.anchor, {laidOut.width, laidOut.height});
    const QPointF origin(corner.x, corner.y);
    // Outside the region being repainted a text would be clipped glyph by
    // glyph: an unchanged channel number costs nothing this way.
    if (dirty_ && !dirty_->intersects(QRectF(origin, QSizeF(laidOut.width, laidOut.height)).toAlignedRect())) return;
    clipFor(painter, {origin.x(), origin.y(), laidOut.width, laidOut.height});
    if (++laidOut.uses == 2) {
        QTextLayout shaped(laidOut.string, laidOut.font);
        shaped.beginLayout();
        QTextLine line = shaped.createLine();
        if (line.isValid()) line.setPosition(QPointF(0, 0));
        shaped.endLayout();
        laidOut.glyphs = shaped.glyphRuns();
    }
    const bool clipped = std::any_of(clips_.begin(), clips_.end(), [](const Clip& clip) { return clip.applied; });
    if (laidOut.uses >= 2 && !laidOut.glyphs.isEmpty() && holdGlyphs_ && !clipped) {
        const QRgb color = qtColor(text.color).rgba();
        for (const QGlyphRun& run : laidOut.glyphs) {
            auto held = std::find_if(heldGlyphs_.begin(), heldGlyphs_.end(), [&](const HeldGlyphs& each) {
                return each.color == color && each.font == run.rawFont();
            });
            if (held == heldGlyphs_.end()) held = heldGlyphs_.insert(heldGlyphs_.end(), {run.rawFont(), color, {}, {}});
            held->indexes.append(run.glyphIndexes());
            // As QPainter places a run's glyphs: its origin plus each position.
            for (const QPointF& position : run.positions()) held->positions.append(origin + position);
        }
        return;
    }
    painter.setPen(qtColor(text.color));
    if (laidOut.uses >= 2 && !laidOut.glyphs.isEmpty()) {
        for (const QGlyphRun& run : laidOut.glyphs) painter.drawGlyphRun(origin, run);
        return;
    }
    painter.setFont(laidOut.font);
    painter.drawText(QPointF(origin.x(), origin.y() + laidOut.ascent), laidOut.string);
}

void DisplayListPainter::paint(QPainter& painter, const MeterPanelPicture& picture, const QRegion* dirty,
                               MeterStrip::Layer layer) const {
    const AntialiasingOff byHand(painter);
    const Rect panel = picture.bounds();
    clips_.clear();
    dirty_ = dirty;
    const auto outside = [dirty](const Rect& frame) {
        return dirty && !dirty->intersects(qtRect(frame).toAlignedRect());
    };
    paint(painter, PushClip{panel, MeterPanelPicture::cornerRadius});
    if (layer != MeterStrip::Layer::values) {
        paint(painter, FillRoundedRect{panel, MeterPanelPicture::cornerRadius, MeterPanelPicture::background});
        paint(painter, picture.chrome);
        for (const auto& placed : picture.scales) {
            if (outside(placed.frame)) continue;
            scratch_.clear();
            placed.scale.appendDrawing(scratch_, placed.frame.size(), placed.frame.x, placed.frame.y);
            paint(painter, scratch_);
        }
    }
    holdGlyphs_ = layer == MeterStrip::Layer::values;
    for (const auto& placed : picture.strips) {
        if (outside(placed.frame)) continue;
        scratch_.clear();
        placed.strip.appendDrawing(scratch_, placed.frame.size(), placed.meter(), placed.frame.x, placed.frame.y,
                                   layer);
        paint(painter, scratch_);
    }
    holdGlyphs_ = false;
    paint(painter, PopClip{});
    drawHeldGlyphs(painter);
    dirty_ = nullptr;
}

void DisplayListPainter::drawHeldGlyphs(QPainter& painter) const {
    for (HeldGlyphs& held : heldGlyphs_) {
        if (held.indexes.isEmpty()) continue;
        QGlyphRun run;
        run.setRawFont(held.font);
        run.setGlyphIndexes(held.indexes);
        run.setPositions(held.positions);
        painter.setPen(QColor::fromRgba(held.color));
        painter.drawGlyphRun(QPointF(), run);
        held.indexes.clear();
        held.positions.clear();
    }
}

}  // namespace peakwell::ui
