/*
 * Works out a meter panel's geometry and level of detail from the model and a size. Compactness
 * sets the padding, and the model's size limits then decide whether the scale takes its share of
 * the width. What remains is divided among the groups side by side or, when stacked, given in full
 * to each group's section. The steps build on each other, so their order matters.
 */
#include "core/display/meter_deck_layout.hpp"

#include <algorithm>
#include <cmath>

#include "core/meters/meter_model.hpp"

namespace peakwell {
namespace {

// max(x, 0), with a NaN giving 0.
double clampedToZero(double value) { return value > 0 ? value : 0; }

// The stacked form's strips per row: whole banks of 8 that fit the room for
// detail, between 8 and 24.
int stackedChannelsPerRow(double pitchesThatFit) {
    const double bank = MeterModel::channelsPerBank;
    // 19.6 pitches count as 19, which holds two whole banks, so 16 strips.
    double perRow = bank * std::floor(std::floor(pitchesThatFit) / bank);
    if (!(perRow >= bank)) perRow = bank;  // also a NaN
    if (perRow > MeterModel::displayLimit) perRow = MeterModel::displayLimit;
    return static_cast<int>(perRow);
}

}  // namespace

MeterDeckLayout::MeterDeckLayout(const MeterModel& model, Size size, bool stacked) {
    using M = MeterModel;
    const double W = size.width;
    const double H = size.height;
    const auto& groups = model.visibleGroups().get();
    const int k = static_cast<int>(groups.size());

    // Compactness: 0 at or above the standard compact width, 1 at or below
    // the minimum width, linear in between; always 0 when stacked.
    double c = 0;
    if (!stacked) {
        const double d = model.standardCompactWidth() - W;
        const double span = model.standardCompactWidth() - model.minimumWidth();
        // A span under 1 is not used as a divisor. With limits of 300 and 200, a width of 250
        // gives 50 / 100 = 0.5.
        const double t = span >= 1 ? d / span : d;
        c = t >= 0 ? std::min(t, 1.0) : 0;
    }

    horizontalPadding = M::panelPadding - M::compactPaddingReduction * c;
    panelWidth = clampedToZero(W - 2 * horizontalPadding);
    const double available = stacked ? clampedToZero(panelWidth - M::stackedLeadingInset) : panelWidth;

    // Room for detail: how many readout-wide strips fit beside the scale.
    const double room = clampedToZero(available - M::scaleWidth - M::maximumPartitionWidth);
    const double pitchesThatFit = room / model.minimumDetailsPitch();

    bool shows = false;
    bool detailed = false;
    bool tooNarrow = false;
    if (stacked) {
        // Set before the model is asked, since its answers depend on the strips per row.
        channelsPerRow = stackedChannelsPerRow(pitchesThatFit);
        if (model.showsChannelNumbers(size, channelsPerRow)) {
            shows = true;
            if (W >= model.minimumStackedDetailWidth(channelsPerRow)) {
                detailed = model.stackedRowHeight(H, channelsPerRow, true) >= 77;
            }
        }
    } else {
        channelsPerRow = M::channelsPerBank;
        shows = model.showsChannelNumbers(size, std::nullopt);
        if (shows && W >= model.minimumControlsWidth()) detailed = H >= model.minimumHorizontalDetailHeight();
        tooNarrow = model.minimumWidth() > W;
    }
    // The scale takes width only in full detail, so the usable width can't be known before this.
    scaleWidth = detailed ? M::scaleWidth : 0;

    const double usable = clampedToZero(available - scaleWidth);

    // Base pitch.
    const int cols = std::max(model.columnCount(), 1);
    double basePitch;
    if (detailed) {
        basePitch = model.minimumDetailsPitch();
    } else if (tooNarrow) {
        // The partitions get their minimum and the strips share the rest, down to the meter-only
        // pitch.
        basePitch = (usable - M::minimumPartitionWidth * k) / cols;
        if (!(basePitch >= M::meterOnlyChannelPitch)) basePitch = M::meterOnlyChannelPitch;
    } else {
        basePitch = M::compactChannelPitch - M::compactPitchReduction * c;
    }

    // Per-group bounds and their totals.
    struct Bounds {
        int columns;
        double minimum;
        double maximum;
    };
    std::vector<Bounds> bounds;
    bounds.reserve(groups.size());
    double minTotal = 0;
    double maxTotal = 0;
    int maxColumns = 0;
    for (const auto group : groups) {
        const int n = std::min(model.count(group), channelsPerRow);
        const Bounds b{n, M::minimumPartitionWidth + n * basePitch,
                       n * M::maximumChannelPitch + M::maximumPartitionWidth};
        // Stacked sections each span the full width, so the widest group sets the bounds; side by
        // side, the widths add up.
        if (stacked) {
            minTotal = std::max(minTotal, b.minimum);
            maxTotal = std::max(maxTotal, b.maximum);
        } else {
            minTotal += b.minimum;
            maxTotal += b.maximum;
        }
        maxColumns = std::max(maxColumns, n);
        bounds.push_back(b);
    }
    if (maxColumns < 1) maxColumns = 1;

    // Growth towards the maximum widths, and shrink when even the minimum widths do not fit.
    double growth = usable - minTotal;
    // Becomes the fraction of the way from minimum to maximum: totals of 300 and 500 with 400
    // usable give 0.5. With 240 usable, the growth used is 0 and the scale below shrinks the
    // minimum widths to 0.8.
    if (maxTotal - minTotal >= 1) growth /= maxTotal - minTotal;
    const double grow = growth > 0 ? std::min(growth, 1.0) : 0;
    const double scale = minTotal > 0 ? std::min(usable / minTotal, 1.0) : 1.0;

    const double extra = stacked || detailed ? 0 : clampedToZero(usable - maxTotal);
    // How far the base pitch lies below the compact pitch; it raises the partition's 15 % limit
    // below.
    const double deficit = clampedToZero(M::compactChannelPitch - basePitch);
    const double partitionTarget =
        M::minimumPartitionWidth + (M::maximumPartitionWidth - M::minimumPartitionWidth) * grow;

    sections.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto group = groups[i];
        const Bounds& b = bounds[i];
        // One strip count for all stacked sections gives their rows the same pitch.
        const int n = stacked ? maxColumns : std::max(b.columns, 1);
        // Side by side, the width beyond the maximum total is shared by columns, so larger groups
        // get more of it.
        const double width =
            stacked ? usable : (b.minimum + (b.maximum - b.minimum) * grow) * scale + extra * b.columns / cols;
        const double partition = std::min((deficit * n + width) * 0.15, partitionTarget);
        double pitch = (width - partition) / n;
        // Past this limit the strips stop widening and no longer fill the section's width.
        if ((stacked || detailed) && pitch > M::maximumChannelPitch) pitch = M::maximumChannelPitch;
        if (!(pitch >= 1)) pitch = 1;
        sections.push_back(Section{group, width, pitch, partition, model.count(group) == 1});
    }

    // Level of detail: numbers also show when the panel is tall enough and
    // every strip is wide enough for its number.
    bool allFit = !sections.empty() && H >= 2 * model.meterOnlyMinimumHeight();
    for (const auto& section : sections) {
        if (!allFit) break;
        allFit = section.pitch >= model.channelNumberWidth(model.count(section.group));
    }
    if (detailed) {
        readouts = MeterReadouts::full;
    } else if (allFit || shows) {
        readouts = MeterReadouts::channelNumbers;
    } else {
        readouts = MeterReadouts::none;
    }
    // From 10 down to 9.5 with compactness; numbers shown only because every strip is wide enough
    // use 7.
    channelNumberFontSize = shows ? 10 - 0.5 * c : 7;
}

}  // namespace peakwell
