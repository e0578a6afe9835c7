/*
 * Works out what the meter panel should look like, as a picture that a screenshot can be compared
 * with. The constructor turns settings and a screen into a model and its size limits, and
 * picture() composes that model with fixed readings for one window size. reference() then paints
 * the composed geometry in the colours of expected_color: shapes first, then the glyphs on a copy
 * of them. texts() supplies the list of permitted texts against which reference() checks each text
 * command. Geometry stays in panel points throughout; the scale only matters for the canvas and
 * the text layer.
 */
#include "expected_panel.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

#include "core/display/meter_scale.hpp"
#include "core/shell/meter_window_limits.hpp"
#include "expected_colors.hpp"
#include "qt/panel/display_list_painter.hpp"

namespace peakwell::testing {
namespace {

// The meter's own mapping, stated here once more: −60 … 0 dBFS over the
// track from its bottom.
double trackFraction(double dbfs) { return std::clamp((dbfs + 60) / 60, 0.0, 1.0); }

std::string stripName(const MeterStrip& strip) {
    return std::string(channel_group::rawValue(strip.group)) + " " + std::to_string(strip.number);
}

// Strips and scales lay out their parts from the frame's size alone, so a part has to be shifted
// by the frame's origin before it is drawn on the panel.
Rect moved(Rect rect, const Rect& frame) {
    rect.x += frame.x;
    rect.y += frame.y;
    return rect;
}

// Grows on all four sides, so the size gains twice `by`: a 10 x 10 box grown by 1 becomes 12 x 12.
Rect grown(Rect rect, double by) { return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by}; }

}  // namespace

ExpectedPanel::ExpectedPanel(const std::function<void(SettingsStore&)>& fillSettings, const DisplayScreen& screen)
    : fonts_(96) {
    fillSettings(settings_);
    const ui::QtTextMetrics metrics(fonts_);
    model_ = std::make_unique<MeterModel>(settings_, metrics);
    model_->setDeviceName(std::string("Test Device"));
    // The limits are computed from the model, and their stacking threshold then goes back into it.
    // Both steps have to come before picture(), which composes with this model.
    limits_ = computeSizeLimits(*model_, screen, 0);
    model_->setStackedHeightThreshold(limits_.stackedThreshold);
}

ReadingsMap ExpectedPanel::mixerReadings() {
    ReadingsMap readings;
    // Indices count from 0, so the first channels read −1, −21 and −41 dBFS. Outputs reach −60 at
    // n = 19 and go below it after that, where reference() draws no level band. The offsets 0, 0.5
    // and 0.25 give each group fader values of its own.
    for (int n = 0; n < 24; ++n) {
        const double in = -(n + 1.0);
        const double playback = -(n + 21.0);
        const double out = -(n + 41.0);
        readings[ChannelGroup::input][n] = MeterReading{in, in, -(n + 0.0), 0};
        readings[ChannelGroup::playback][n] = MeterReading{playback, playback, -(n + 0.5), 0};
        readings[ChannelGroup::output][n] = MeterReading{out, out, -(n + 0.25), 0};
    }
    return readings;
}

MeterPanelPicture ExpectedPanel::picture(Size size) const {
    return MeterPanel::compose(*model_, mixerReadings(), MeterFeed::MotionMap{}, size);
}

Rect ExpectedPanel::textBox(const DrawText& text) const {
    const QFontMetricsF& metrics = fonts_.metrics(text.font);
    // A text wider than its limit is taken to fill just the limit: an advance of 50 with a
    // maxWidth of 40 gives a box 40 wide. The height is the font's, whatever the characters are.
    const double width = std::min(metrics.horizontalAdvance(QString::fromStdString(text.text)), text.maxWidth);
    const double height = metrics.height();
    const Point origin = textBoxOrigin(text.position, text.anchor, {width, height});
    return {origin.x, origin.y, width, height};
}

ReferenceCanvas ExpectedPanel::reference(const MeterPanelPicture& picture, int scale) const {
    namespace colour = expected_color;
    ReferenceCanvas canvas(picture.size, scale);
    const Rect panel = picture.bounds();
    // Stays in force for all the shapes below, so nothing is painted outside the panel's rounded
    // corners; the matching pop comes just before the texts.
    canvas.pushClip(panel, 5);
    canvas.fillRoundedRect(panel, 5, colour::panelBackground, "panel background");

    // Divider bars: each must be one of the three group colours.
    for (const auto& command : picture.chrome) {
        const auto* bar = std::get_if<FillRect>(&command);
        if (!bar) continue;
        Color shown{1, 0, 1, 1};  // no group's colour: shows up as a mismatch
        std::string name = "divider bar of no group";
        for (const ChannelGroup group : channel_group::allCases) {
            const Color expected = colour::divider(group);
            // The tolerance absorbs rounding in the colour components. What gets painted is the
            // documented colour, not the bar's own.
            if (std::abs(expected.red - bar->color.red) < 1e-6 && std::abs(expected.green - bar->color.green) < 1e-6 &&
                std::abs(expected.blue - bar->color.blue) < 1e-6) {
                shown = expected;
                name = std::string(channel_group::rawValue(group)) + " divider bar";
            }
        }
        canvas.fillRect(bar->rect, shown, name);
    }

    for (const auto& placed : picture.scales) {
        const Rect track = moved(MeterScale::track(placed.frame.size()), placed.frame);
        for (const double mark : {0.0, -12.0, -30.0, -48.0}) {
            // y grows downwards, so the height is taken off the track's bottom: −12 dBFS lies at
            // 48/60 = 0.8 of the track, −30 at 0.5 and 0 at its top.
            const double y = track.maxY() - trackFraction(mark) * track.height;
            canvas.fillRect({placed.frame.maxX() - 4, y, 3, 1}, colour::scaleTick,
                            "scale tick " + std::to_string(static_cast<int>(mark)));
        }
    }

    for (const auto& placed : picture.strips) {
        const MeterStrip& strip = placed.strip;
        const std::string name = stripName(strip);
        const MeterStrip::Meter meter = strip.meter(placed.frame.size());
        const Rect track = moved(meter.track, placed.frame);
        canvas.fillRoundedRect(track, meter.cornerRadius, colour::trackBackground, name + " track");
        if (strip.level && *strip.level > -60) {
            struct Band {
                double from;
                double to;
                Color color;
                const char* name;
            };
            const Band bands[] = {{0, colour::greenBandEnd, colour::green, " green band"},
                                  {colour::greenBandEnd, colour::yellowBandEnd, colour::yellow, " yellow band"},
                                  {colour::yellowBandEnd, 1, colour::red, " red band"}};
            const double level = trackFraction(*strip.level);
            // Makes the bands follow the track's rounded corners. It is popped before the peak
            // line and the fader marker, which are not cut to the track.
            canvas.pushClip(track, meter.cornerRadius);
            for (const Band& band : bands) {
                // The bands run upwards without gaps, so the first one the level doesn't reach
                // ends the loop. At −1 dBFS the level is 59/60 = 0.983: green fills 0 to 0.8,
                // yellow 0.8 to 0.965 and red 0.965 to 0.983. At −12 it is exactly 0.8, and only
                // green is drawn.
                const double top = std::min(level, band.to);
                if (top <= band.from) break;
                canvas.fillRect(
                    {track.x, track.maxY() - top * track.height, track.width, (top - band.from) * track.height},
                    band.color, name + band.name);
            }
            canvas.popClip();
        }
        if (meter.peakLine)
            canvas.fillRect(moved(*meter.peakLine, placed.frame), colour::peakLine, name + " peak line");
        if (meter.faderMarker) {
            std::array<Point, 3> points = meter.faderMarker->points;
            for (Point& point : points) point = {point.x + placed.frame.x, point.y + placed.frame.y};
            const Color marker =
                !strip.fader ? colour::faderAbsent : (strip.isFaderMoving ? colour::faderMoving : colour::faderResting);
            canvas.fillTriangle(points, marker, name + " fader marker");
        }
    }
    canvas.popClip();

    // Texts: each must be one the panel is documented to show, in that
    // text's colour; the toolkit draws the glyphs of the text layer, over
    // the shapes above, at the same scale.
    const std::vector<Text> roles = texts(picture);
    DisplayList textCommands;
    for (const auto& command : picture.displayList()) {
        const auto* text = std::get_if<DrawText>(&command);
        if (!text) continue;
        // A text is recognised by where its anchor point lies, not by its wording, and the first
        // box holding that point wins. The 0.01 lets a point on the very edge of a box count
        // despite rounding.
        const auto role = std::find_if(roles.begin(), roles.end(), [&](const Text& candidate) {
            const Rect box = grown(candidate.box, 0.01);
            return box.minX() <= text->position.x && text->position.x <= box.maxX() && box.minY() <= text->position.y &&
                   text->position.y <= box.maxY();
        });
        DrawText drawn = *text;
        drawn.color = role != roles.end() ? role->color : Color{1, 0, 1, 1};
        // A little room around each box takes the glyphs' antialiased edges.
        canvas.markText(grown(textBox(*text), 1.5),
                        role != roles.end() ? role->what : "text \"" + text->text + "\" of no known kind");
        textCommands.push_back(std::move(drawn));
    }
    if (picture.viewChannelsButton) canvas.ignore(grown(picture.viewChannelsButton->frame, 1));

    QImage layer = canvas.image();
    // Lets the painter work in panel points: at scale 2, point (10, 10) lands on pixel (20, 20).
    layer.setDevicePixelRatio(scale);
    {
        // The inner scope ends the painter before the image is changed again and moved into the
        // canvas.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        ui::DisplayListPainter(fonts_).paint(painter, textCommands);
    }
    layer.setDevicePixelRatio(1);
    canvas.setTextLayer(std::move(layer));
    return canvas;
}

std::vector<ExpectedPanel::Text> ExpectedPanel::texts(const MeterPanelPicture& picture) const {
    namespace colour = expected_color;
    std::vector<Text> result;
    if (picture.deviceName) result.push_back({"device name", picture.deviceName->frame, colour::deviceName});
    for (const auto& heading : picture.headings)
        result.push_back({heading.text + " heading", heading.frame, colour::heading});
    for (const auto& placed : picture.scales) {
        const Rect track = moved(MeterScale::track(placed.frame.size()), placed.frame);
        const double right = placed.frame.maxX() - placed.scale.labelTrailingInset;
        for (const double mark : {0.0, -12.0, -30.0, -48.0}) {
            const double y = track.maxY() - trackFraction(mark) * track.height;
            // Anchored at the same height as the tick that reference() draws for this mark.
            const Rect box = textBox(DrawText{.text = MeterScale::markLabel(mark),
                                              .font = TextFont::monospaced(7),
                                              .color = colour::scaleLabel,
                                              .position = {right, y},
                                              .anchor = TextAnchor::trailing});
            result.push_back({"scale label " + std::to_string(static_cast<int>(mark)), box, colour::scaleLabel});
        }
        const Rect area = moved(MeterScale::drawingArea(placed.frame.size()), placed.frame);
        const double lineHeight = MeterStrip::readoutLineHeight;
        // The two captions stand below the drawing area, 2 points apart: with its bottom at 100
        // and a line height of 10, dBFS takes 102 to 112 and dB 114 to 124.
        const Rect dbfs{placed.frame.x, area.maxY() + 2, right - placed.frame.x, lineHeight};
        result.push_back({"dBFS caption", dbfs, colour::dbfsCaption});
        result.push_back({"dB caption", {dbfs.x, dbfs.maxY() + 2, dbfs.width, lineHeight}, colour::dbCaption});
    }
    for (const auto& placed : picture.strips) {
        const MeterStrip::Parts parts = placed.strip.parts(placed.frame.size());
        const std::string name = stripName(placed.strip);
        if (parts.numberLine)
            result.push_back({name + " number", moved(*parts.numberLine, placed.frame), colour::channelNumber});
        if (parts.levelLine)
            result.push_back({name + " level", moved(*parts.levelLine, placed.frame), colour::levelText});
        // The layout can reserve this line for a strip that has no fader value; no text is
        // expected there then.
        if (parts.faderLine && placed.strip.fader) {
            result.push_back({name + " fader value", moved(*parts.faderLine, placed.frame), colour::faderText});
        }
    }
    return result;
}

}  // namespace peakwell::testing
