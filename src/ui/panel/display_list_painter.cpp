/*
 * Draws display lists with a QPainter, turning each command into a fill, a text or a clip change
 * according to its type. The panel overload puts one rounded clip around everything and paints
 * background, chrome, scales and strips in that order, so later layers cover earlier ones. Scales
 * and strips write their commands into the shared scratch_ list, which is cleared before each use,
 * so one object cannot paint two pictures at the same time. PushClip and PopClip must come in
 * pairs, as they save and restore the painter's state.
 */
#include "ui/panel/display_list_painter.hpp"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <algorithm>

#include "ui/platform/font_catalog.hpp"

namespace peakwell::ui {
namespace {

QColor qtColor(const Color& color) { return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha); }

QRectF qtRect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

QPainterPath roundedPath(const Rect& rect, double radius) {
    QPainterPath path;
    if (radius > 0) {
        path.addRoundedRect(qtRect(rect), radius, radius);
    } else {
        path.addRect(qtRect(rect));
    }
    return path;
}

// The top-left corner of a box of `size` whose `anchor` point lies on `position`.
QPointF boxOrigin(Point position, TextAnchor anchor, QSizeF size) {
    // y grows downwards, so trailing and bottom anchors subtract the whole size and centred ones
    // half of it. A 40 by 10 box anchored by its center at (100, 50) starts at (80, 45).
    double x = position.x;
    double y = position.y;
    switch (anchor) {
        case TextAnchor::top:
        case TextAnchor::center:
        case TextAnchor::bottom: x -= size.width() / 2; break;
        case TextAnchor::topTrailing:
        case TextAnchor::trailing:
        case TextAnchor::bottomTrailing: x -= size.width(); break;
        default: break;
    }
    switch (anchor) {
        case TextAnchor::leading:
        case TextAnchor::center:
        case TextAnchor::trailing: y -= size.height() / 2; break;
        case TextAnchor::bottomLeading:
        case TextAnchor::bottom:
        case TextAnchor::bottomTrailing: y -= size.height(); break;
        default: break;
    }
    return {x, y};
}

}  // namespace

void DisplayListPainter::paint(QPainter& painter, const DisplayList& list) const {
    for (const auto& command : list) paint(painter, command);
}

void DisplayListPainter::paint(QPainter& painter, const DrawCommand& command) const {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, FillRect>) {
                painter.fillRect(qtRect(c.rect), qtColor(c.color));
            } else if constexpr (std::is_same_v<T, FillRoundedRect>) {
                painter.fillPath(roundedPath(c.rect, c.cornerRadius), qtColor(c.color));
            } else if constexpr (std::is_same_v<T, FillTriangle>) {
                QPainterPath path;
                path.moveTo(c.points[0].x, c.points[0].y);
                path.lineTo(c.points[1].x, c.points[1].y);
                path.lineTo(c.points[2].x, c.points[2].y);
                path.closeSubpath();
                painter.fillPath(path, qtColor(c.color));
            } else if constexpr (std::is_same_v<T, DrawText>) {
                drawText(painter, c);
            } else if constexpr (std::is_same_v<T, PushClip>) {
                painter.save();
                // Intersecting keeps a nested clip inside the one around it. The save above covers
                // the whole painter state, so the matching PopClip also undoes pen and font
                // changes made in between.
                painter.setClipPath(roundedPath(c.rect, c.cornerRadius), Qt::IntersectClip);
            } else if constexpr (std::is_same_v<T, PopClip>) {
                painter.restore();
            }
        },
        command);
}

void DisplayListPainter::drawText(QPainter& painter, const DrawText& text) const {
    QString string = QString::fromUtf8(text.text.data(), static_cast<qsizetype>(text.text.size()));
    QFont font = fonts_.font(text.font);
    QFontMetricsF metrics = fonts_.metrics(text.font);
    double width = metrics.horizontalAdvance(string);
    if (width > text.maxWidth && width > 0) {
        // Shrinks first and elides only if that is not enough. Text 200 wide with room for 150
        // gets scale 0.75; with a minimum factor of 0.9 it stays about 180 wide and is then
        // shortened. The width is measured again after each step because glyphs need not shrink
        // exactly in proportion.
        const double scale = std::max(text.maxWidth / width, text.minimumScaleFactor);
        if (scale < 1) {
            font = fonts_.scaled(text.font, scale);
            metrics = QFontMetricsF(font);
            width = metrics.horizontalAdvance(string);
        }
        if (width > text.maxWidth) {
            string = metrics.elidedText(string, text.truncation == TextTruncation::middle ? Qt::ElideMiddle : Qt::ElideRight,
                                        std::max(text.maxWidth, 0.0));
            width = metrics.horizontalAdvance(string);
        }
    }
    const QPointF origin = boxOrigin(text.position, text.anchor, QSizeF(width, metrics.height()));
    painter.setFont(font);
    painter.setPen(qtColor(text.color));
    // drawText places the baseline, which lies ascent() below the top of the box.
    painter.drawText(QPointF(origin.x(), origin.y() + metrics.ascent()), string);
}

void DisplayListPainter::paint(QPainter& painter, const MeterPanelPicture& picture, const QRegion* dirty) const {
    const Rect panel = picture.bounds();
    paint(painter, PushClip{panel, MeterPanelPicture::cornerRadius});
    paint(painter, FillRoundedRect{panel, MeterPanelPicture::cornerRadius, MeterPanelPicture::background});
    paint(painter, picture.chrome);
    for (const auto& placed : picture.scales) {
        scratch_.clear();
        placed.scale.appendDrawing(scratch_, placed.frame.size(), placed.frame.x, placed.frame.y);
        paint(painter, scratch_);
    }
    for (const auto& placed : picture.strips) {
        // Without a dirty region every strip is painted. toAlignedRect rounds outwards, so a strip
        // from x 10.4 to 20.6 is tested as 10 to 21 and a partly covered pixel at its edge still
        // counts. Chrome and scales are painted whatever the region.
        if (dirty && !dirty->intersects(qtRect(placed.frame).toAlignedRect())) continue;
        scratch_.clear();
        placed.strip.appendDrawing(scratch_, placed.frame.size(), placed.frame.x, placed.frame.y);
        paint(painter, scratch_);
    }
    // Ends the clip pushed at the start and gives the caller its painter state back.
    paint(painter, PopClip{});
}

}  // namespace peakwell::ui
