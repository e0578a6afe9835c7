/*
 * Turns meter readings into the rectangles of a small bar image. Building a row from the model
 * looks up each visible channel and normalises it to fractions of the bar; drawing then scales
 * these fractions to the given rectangle without going back to the model. Width and drawing share
 * the same spacing constants and have to change together.
 */
#include "core/display/menu_bar_meter_row.hpp"

#include <algorithm>
#include <cmath>

#include "core/meters/meter_model.hpp"

namespace peakwell {

namespace {

// (dBFS + 60) / 60 clamped to 0 … 1; not-a-number counts as silence.
double normalised(double dbfs) {
    const double fraction = (dbfs + 60) / 60;
    // Tested before the clamp, which would let a NaN through. Otherwise −60 gives 0, −12 gives 0.8
    // and 0 gives 1.
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

}  // namespace

Color MenuBarAppearance::outlineColor() const {
    // Relative luminance of the sRGB components (close enough without linearising).
    const double luminance = 0.2126 * labelColor.red + 0.7152 * labelColor.green + 0.0722 * labelColor.blue;
    return luminance >= 0.5 ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

MenuBarMeterRow::Channel::Channel(const MeterReading* reading) {
    if (reading == nullptr || !reading->level) return;
    level = normalised(*reading->level);
    // A peak at exactly −60 or a NaN fails the comparison and stays unset.
    if (reading->peak && *reading->peak > -60) peak = normalised(*reading->peak);
}

MenuBarMeterRow::MenuBarMeterRow(std::vector<std::vector<Channel>> banks, double height, double verticalInset,
                                 MenuBarAppearance appearance)
    : banks(std::move(banks)), height(height), verticalInset(verticalInset), appearance(appearance) {}

MenuBarMeterRow::MenuBarMeterRow(const MeterModel& model, const ReadingsMap& readings, double height,
                                 double verticalInset, MenuBarAppearance appearance)
    : height(height), verticalInset(verticalInset), appearance(appearance) {
    const auto& groups = model.visibleGroups().get();
    banks.reserve(groups.size());
    for (const ChannelGroup group : groups) {
        const auto groupReadings = readings.find(group);
        const int columns = model.columns(group);
        std::vector<Channel> bank;
        // A negative column count would become a huge size in the cast.
        bank.reserve(static_cast<std::size_t>(std::max(columns, 0)));
        for (int index = 0; index < columns; ++index) {
            // A channel without a reading still gets an empty entry, so its track is drawn and the
            // columns keep their places.
            const MeterReading* reading = nullptr;
            if (groupReadings != readings.end()) {
                const auto found = groupReadings->second.find(index);
                if (found != groupReadings->second.end()) reading = &found->second;
            }
            bank.emplace_back(reading);
        }
        banks.push_back(std::move(bank));
    }
}

double MenuBarMeterRow::imageHeight(double buttonHeight, double statusBarThickness) {
    return buttonHeight > 0 ? buttonHeight : statusBarThickness;
}

double MenuBarMeterRow::verticalInsetFor(std::optional<double> backingScale) {
    double scale = backingScale.value_or(1);
    if (std::isnan(scale) || scale < 1) scale = 1;
    return 1 / scale;
}

int MenuBarMeterRow::channelCount() const {
    int count = 0;
    for (const auto& bank : banks) count += static_cast<int>(bank.size());
    return count;
}

double MenuBarMeterRow::imageWidth() const {
    const double gaps = banks.empty() ? 0 : static_cast<double>(banks.size() - 1);
    // The fixed 4 is the leading inset of 2 and an equal margin on the right. Banks of 2 and 8
    // channels need 50 + 4 + 4 = 58 points.
    return columnWidth * channelCount() + bankSpacing + bankSpacing * gaps;
}

Color MenuBarMeterRow::trackColor() const {
    Color color = appearance.labelColor;
    color.alpha = trackAlpha;
    return color;
}

std::vector<FillRect> MenuBarMeterRow::draw(Rect image) const {
    std::vector<FillRect> fills;
    // At most five fills per channel: track, three bands and peak line.
    fills.reserve(static_cast<std::size_t>(channelCount()) * 5);
    const double bottom = image.minY() + verticalInset;
    // At least one point, so that the peak's upper limit below does not fall under the bottom.
    const double barHeight = std::max(image.height - 2 * verticalInset, 1.0);
    const Color track = trackColor();
    const Color peakColor = this->peakColor();
    auto fill = [&fills](Rect rect, Color color) {
        if (rect.height > 0) fills.push_back({rect, color});
    };
    double x = image.minX() + leadingInset;
    for (const auto& bank : banks) {
        for (const Channel& channel : bank) {
            const double barX = x + columnWidth * 0.5 - barWidth * 0.5;
            fill({barX, bottom, barWidth, barHeight}, track);
            if (channel.level > 0 || channel.peak) {
                const double level = channel.level;
                // The bands stack: with a bar height of 20, level 0.9 gives 16 green and 2 yellow,
                // and the empty red is dropped by fill.
                const double greenHeight = level > 0.8 ? 0.8 * barHeight : level * barHeight;
                const double yellowFraction = level > 0.965 ? 0.165 : std::max(level - 0.8, 0.0);
                const double yellowHeight = yellowFraction * barHeight;
                const double redFraction = std::max(level - 0.965, 0.0);
                fill({barX, bottom, barWidth, greenHeight}, green);
                fill({barX, bottom + greenHeight, barWidth, yellowHeight}, yellow);
                fill({barX, bottom + greenHeight + yellowHeight, barWidth, redFraction * barHeight}, red);
                if (channel.peak) {
                    // The one-point line is centred on the peak and kept inside the bar: with
                    // bottom 1 and height 20, a peak of 1 gives 20.5, limited to 20.
                    const double y =
                        std::min(std::max(*channel.peak * barHeight + bottom - 0.5, bottom), bottom + barHeight - 1);
                    fills.push_back({{barX - 0.5, y, barWidth + 1, 1}, peakColor});
                }
            }
            x += columnWidth;
        }
        x += bankSpacing;
    }
    return fills;
}

// ApplicationIcon::layout takes the motif's width from the first and last bar and the pitch from
// the first two, so they must stay in order from left to right.
std::vector<FillRect> MenuBarMeterRow::iconBars(Rect image) {
    constexpr Color black{0, 0, 0, 1};
    const double base = image.minY() + 2;
    return {
        {{image.minX() + 2, base, 3, 6}, black},
        {{image.minX() + 7, base, 3, 11}, black},
        {{image.minX() + 12, base, 3, 8}, black},
    };
}

}  // namespace peakwell
