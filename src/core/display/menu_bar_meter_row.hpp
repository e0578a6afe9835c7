#pragma once

#include <optional>
#include <vector>

#include "core/display/draw_command.hpp"
#include "core/meters/meter_reading.hpp"
#include "core/platform/geometry.hpp"

namespace peakwell {

class MeterModel;

// The look the status-bar image is drawn for: the label colour of the
// status button's effective appearance (dark or light panel). Track and peak
// colours are resolved from it.
struct MenuBarAppearance {
    Color labelColor{0, 0, 0, 1};
    // Black behind a light label colour, white behind a dark one. A Linux
    // panel's colour is often not the application's (a dark panel with a
    // light application theme), so tray images lay their shapes on a plate
    // of this colour one pixel wider all round: on a panel that matches the
    // theme the plate hardly shows, on one that does not it keeps the
    // shapes readable.
    Color outlineColor() const;
    bool operator==(const MenuBarAppearance&) const = default;
};

// The miniature meters of the status-bar item: one 2-point bar per shown
// channel in a 5-point column, grouped in banks (one per visible group, in
// the model's order) 4 points apart. Values compare equal when nothing drawn
// would differ, so an equal row is never redrawn.
struct MenuBarMeterRow {
    // One channel, normalised to the bar: level and peak 0 … 1.
    struct Channel {
        double level = 0;
        std::optional<double> peak;

        Channel() = default;
        Channel(double level, std::optional<double> peak) : level(level), peak(peak) {}
        // Level (L + 60) / 60 clamped to 0 … 1 when the reading has a level;
        // the peak likewise, only when above −60 dBFS. Without a reading or a
        // level: level 0 and no peak (a peak alone is not shown).
        explicit Channel(const MeterReading* reading);
        explicit Channel(const std::optional<MeterReading>& reading) : Channel(reading ? &*reading : nullptr) {}

        bool operator==(const Channel&) const = default;
    };

    std::vector<std::vector<Channel>> banks;
    double height = 0;
    double verticalInset = 0;
    MenuBarAppearance appearance;

    static constexpr Color green{0.13, 0.74, 0.35, 1};
    static constexpr Color yellow{0.84, 0.69, 0.21, 1};
    static constexpr Color red{0.91, 0.39, 0.30, 1};
    static constexpr double columnWidth = 5;
    static constexpr double barWidth = 2;
    static constexpr double bankSpacing = 4;
    static constexpr double leadingInset = 2;
    static constexpr double trackAlpha = 0.17;
    // The static icon shown while live meters are off.
    static constexpr Size iconSize{17, 16};

    MenuBarMeterRow() = default;
    MenuBarMeterRow(std::vector<std::vector<Channel>> banks, double height, double verticalInset,
                    MenuBarAppearance appearance);
    // For each visible group of the model, in order, `columns(group)` channels
    // (indexes 0 … n − 1) taken from the readings.
    MenuBarMeterRow(const MeterModel& model, const ReadingsMap& readings, double height, double verticalInset,
                    MenuBarAppearance appearance);

    // The image height: the status button's height when positive, else the bar's thickness.
    static double imageHeight(double buttonHeight, double statusBarThickness);
    // One device pixel: 1 / backing scale, the scale counting as 1 when
    // unknown, below 1 or not a number.
    static double verticalInsetFor(std::optional<double> backingScale);

    int channelCount() const;
    // 5 per channel + 4 + 4 between banks.
    double imageWidth() const;
    Size imageSize() const { return {imageWidth(), height}; }

    Color trackColor() const;
    Color peakColor() const { return appearance.labelColor; }

    // The fills of the image in the rectangle `image`, origin bottom-left and
    // y upwards, in painting order. Empty bands are left out.
    std::vector<FillRect> draw(Rect image) const;
    std::vector<FillRect> draw() const { return draw({0, 0, imageWidth(), height}); }

    // The three black bars of the static icon in `image` (bottom-left origin).
    static std::vector<FillRect> iconBars(Rect image = {0, 0, iconSize.width, iconSize.height});

    bool operator==(const MenuBarMeterRow&) const = default;
};

}  // namespace peakwell
