/*
 * Keeps the meter display's choices and computes from them the widths, heights and row counts a
 * panel needs. Construction loads the stored choices and repairs unusable values; the setters then
 * change the published value first and the settings store second. The size rules hold no results
 * of their own: each call works from the current selection, visible groups and measured text
 * widths. They come in two families, groups side by side (rowWidth, bankCount) and groups stacked
 * (stackedWidth, stackedBankCount), and the two must not be mixed for one layout.
 */
#include "core/meters/meter_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace peakwell {
namespace {

// Exact comparison of doubles on purpose: changing panelPadding without its derived literal stops
// the build.
static_assert(MeterModel::compactPaddingReduction == MeterModel::panelPadding * 0.15);

// A missing or non-integer entry gives 2 channels. Integers are clamped while still 64 bits wide,
// so a huge stored value becomes 24 instead of wrapping when narrowed; 0 becomes 1.
ChannelCounts loadSelection(const SettingsStore& defaults) {
    ChannelCounts selection;
    for (const auto group : channel_group::allCases) {
        int count = MeterModel::defaultChannelCount;
        const auto stored = defaults.objectForKey(MeterModel::channelsKey(group));
        if (stored) {
            if (const auto* integer = std::get_if<std::int64_t>(&*stored)) {
                count = static_cast<int>(std::clamp<std::int64_t>(*integer, 1, MeterModel::displayLimit));
            }
        }
        selection[group] = count;
    }
    return selection;
}

// An absent key means all groups, whereas a stored empty list means none. Looping over the
// canonical groups rather than the stored names fixes the order and drops duplicates and unknown
// names.
std::vector<ChannelGroup> loadVisibleGroups(const SettingsStore& defaults) {
    const auto stored = defaults.stringArrayForKey(MeterModel::visibleGroupsKey);
    if (!stored) return {channel_group::allCases.begin(), channel_group::allCases.end()};
    std::vector<ChannelGroup> groups;
    for (const auto group : channel_group::allCases) {
        if (std::find(stored->begin(), stored->end(), channel_group::rawValue(group)) != stored->end()) {
            groups.push_back(group);
        }
    }
    return groups;
}

// The finite check comes first because clamping alone would turn an infinity into one of the
// limits instead of the default.
double clampOpacity(double value) {
    if (!std::isfinite(value)) return 1.0;
    return std::min(std::max(value, MeterModel::minimumViewerOpacity), MeterModel::maximumViewerOpacity);
}

double loadOpacity(const SettingsStore& defaults) {
    const auto stored = defaults.objectForKey(MeterModel::viewerOpacityKey);
    if (!stored) return 1.0;
    if (const auto* real = std::get_if<double>(&*stored)) return clampOpacity(*real);
    if (const auto* integer = std::get_if<std::int64_t>(&*stored)) return clampOpacity(static_cast<double>(*integer));
    return 1.0;  // a boolean, a string or a list
}

// Division rounded up for non-negative a: 17 channels in rows of 8 give (17 + 7) / 8 = 3 rows, 16
// give 2.
int ceilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

const char* MeterModel::channelsKey(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::input: return settings_keys::inputChannels.key;
        case ChannelGroup::playback: return settings_keys::playbackChannels.key;
        case ChannelGroup::output: return settings_keys::outputChannels.key;
    }
    return settings_keys::inputChannels.key;
}

MeterModel::MeterModel(SettingsStore& defaults, const TextMetrics& metrics)
    : MeterModel(defaults, MeterTextWidths::measure(metrics)) {}

MeterModel::MeterModel(SettingsStore& defaults, MeterTextWidths widths)
    : selected_(objectWillChange_, {}),
      visibleGroups_(objectWillChange_, {}),
      deviceName_(objectWillChange_, std::nullopt),
      stackedHeightThreshold_(objectWillChange_, std::numeric_limits<double>::infinity()),
      pinned_(objectWillChange_, false),
      appliedViewerOpacity_(objectWillChange_, 1.0),
      defaults_(defaults),
      textWidths_(widths) {
    // Nobody can observe the model yet, so these assignments notify no one.
    selected_.set(loadSelection(defaults_));
    visibleGroups_.set(loadVisibleGroups(defaults_));
    pinned_.set(defaults_.boolForKey(pinnedKey));
    appliedViewerOpacity_.set(loadOpacity(defaults_));
}

// ---- Choices ----

int MeterModel::count(ChannelGroup group) const {
    const auto& selection = selected_.get();
    const auto found = selection.find(group);
    return found == selection.end() ? defaultChannelCount : found->second;
}

void MeterModel::select(int count, ChannelGroup group) {
    if (count < 1 || count > displayLimit) return;
    auto selection = selected_.get();
    selection[group] = count;
    selected_.set(std::move(selection));
    defaults_.setInteger(channelsKey(group), count);
}

bool MeterModel::isVisible(ChannelGroup group) const {
    const auto& groups = visibleGroups_.get();
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The list is rebuilt in canonical order instead of appended to: showing playback beside input and
// output puts it between them. isVisible still reads the old list during the loop, so the new one
// is assigned only afterwards.
void MeterModel::setVisible(bool visible, ChannelGroup group) {
    if (isVisible(group) == visible) return;
    std::vector<ChannelGroup> groups;
    std::vector<std::string> rawValues;
    for (const auto candidate : channel_group::allCases) {
        const bool included = candidate == group ? visible : isVisible(candidate);
        if (!included) continue;
        groups.push_back(candidate);
        rawValues.emplace_back(channel_group::rawValue(candidate));
    }
    visibleGroups_.set(std::move(groups));
    defaults_.setObject(visibleGroupsKey, rawValues);
}

void MeterModel::setPinned(bool pinned) {
    pinned_.set(pinned);
    defaults_.setBool(pinnedKey, pinned);
}

void MeterModel::setViewerOpacity(double opacity) {
    const double clamped = clampOpacity(opacity);
    // Compared after clamping, so asking for 0.1 while 0.3 is in effect neither notifies nor
    // writes.
    if (clamped == appliedViewerOpacity_.get()) return;
    appliedViewerOpacity_.set(clamped);
    defaults_.setDouble(viewerOpacityKey, clamped);
}

std::optional<ChannelGroup> MeterModel::group(Point point) const {
    for (const auto& frame : meterGroupFrames_) {
        // The reported frames can still hold a group that has been hidden since, so visibility is
        // checked here too.
        if (!isVisible(frame.group)) continue;
        const Rect& r = frame.bounds;
        if (point.x >= r.minX() && point.x < r.maxX() && point.y >= r.minY() && point.y < r.maxY()) {
            return frame.group;
        }
    }
    return std::nullopt;
}

// ---- Size rules ----

int MeterModel::columns(ChannelGroup group) const { return std::min(count(group), channelsPerBank); }

int MeterModel::columnCount() const {
    int total = 0;
    for (const auto group : visibleGroups_.get()) total += columns(group);
    return total;
}

// Width of groups side by side, each with its own partition. Three groups of 2 channels at pitch
// 15 and partition 5 need 3 × 35 + 12 = 117 points, or 144 with the scale.
double MeterModel::rowWidth(double pitch, double partition, bool detailed) const {
    const auto& groups = visibleGroups_.get();
    if (groups.empty()) return emptyPanelWidth;
    double width = 0;
    for (const auto group : groups) width += columns(group) * pitch + partition;
    width += 2 * panelPadding;
    if (detailed) width += scaleWidth;
    return width;
}

// Stacked groups share one width, so the widest decides. Counts 2, 8 and 2 in rows of 8, at pitch
// 15 and partition 5, need 125 + 12 + 7 = 144 points without the scale.
double MeterModel::stackedWidth(double pitch, double partition, int channelsPerRow, bool detailed) const {
    const auto& groups = visibleGroups_.get();
    if (groups.empty()) return emptyPanelWidth;
    double widest = 0;
    for (const auto group : groups) {
        widest = std::max(widest, std::min(channelsPerRow, count(group)) * pitch + partition);
    }
    double width = widest + 2 * panelPadding + stackedLeadingInset;
    if (detailed) width += scaleWidth;
    return width;
}

double MeterModel::standardCompactWidth() const { return rowWidth(compactChannelPitch, minimumPartitionWidth, false); }

// The compact row with its pitch and padding reductions taken off, rounded up to whole points.
// Three groups of 2 channels: 117 − 6 × 2.8875 − 1.8 = 97.875, so 98.
double MeterModel::minimumWidth() const {
    if (visibleGroups_->empty()) return emptyPanelWidth;
    return std::ceil(rowWidth(compactChannelPitch, minimumPartitionWidth, false) -
                     columnCount() * compactPitchReduction - 2 * compactPaddingReduction);
}

double MeterModel::meterOnlyWidth() const {
    if (visibleGroups_->empty()) return minimumWidth();
    return std::ceil(rowWidth(meterOnlyChannelPitch, minimumPartitionWidth, false) - 2 * compactPaddingReduction);
}

double MeterModel::maximumWidth() const { return rowWidth(maximumChannelPitch, maximumPartitionWidth, false); }

double MeterModel::minimumControlsWidth() const { return rowWidth(minimumDetailsPitch(), minimumPartitionWidth, true); }

double MeterModel::maximumControlsWidth() const { return rowWidth(maximumChannelPitch, maximumPartitionWidth, true); }

// The upper bounds are applied last and win: with a minimum of 200 and only 150 points visible,
// the result is 150, below the controls' minimum.
double MeterModel::maximumHorizontalDetailWidth(double standardLimit, double visibleWidth) const {
    return std::min(std::max(standardLimit, minimumControlsWidth()), std::min(visibleWidth, maximumControlsWidth()));
}

int MeterModel::rowsPerGroup(int count, std::optional<int> channelsPerRow) {
    const int perRow = channelsPerRow ? std::clamp(*channelsPerRow, 1, displayLimit) : channelsPerBank;
    return ceilDiv(count, perRow);
}

// Side by side, the group with the most rows sets the bank count: 2, 17 and 8 channels give 3.
// Without visible groups it is 1, which keeps the gap and height formulas from going negative.
int MeterModel::bankCount() const {
    const auto& groups = visibleGroups_.get();
    if (groups.empty()) return 1;
    int banks = 0;
    for (const auto group : groups) banks = std::max(banks, rowsPerGroup(count(group), std::nullopt));
    return banks;
}

int MeterModel::bankCount(ChannelGroup group, std::optional<int> channelsPerRow) const {
    return rowsPerGroup(count(group), channelsPerRow);
}

// Stacked, the rows add up instead: 2, 17 and 8 channels give 1 + 3 + 1 = 5. Without visible
// groups the sum is 0, not 1.
int MeterModel::stackedBankCount() const {
    int banks = 0;
    for (const auto group : visibleGroups_.get()) banks += rowsPerGroup(count(group), std::nullopt);
    return banks;
}

// For 20 channels in rows of 8, bank 2 gives 16 ..< 20 and bank 3 the empty range 20 ..< 20. A
// negative bank counts as 0, and the wide product keeps a large bank number from overflowing
// before it is cut to the total.
ChannelRange MeterModel::channels(ChannelGroup group, int bank, std::optional<int> channelsPerRow) const {
    const int perRow = channelsPerRow ? std::clamp(*channelsPerRow, 1, displayLimit) : channelsPerBank;
    const int total = count(group);
    const long long start = static_cast<long long>(std::max(bank, 0)) * perRow;
    const int lo = static_cast<int>(std::min<long long>(start, total));
    const int hi = std::min(lo + perRow, total);
    return {lo, hi};
}

double MeterModel::groupWidth(ChannelGroup group, double pitch, double partition) const {
    return columns(group) * pitch + partition;
}

double MeterModel::totalBankGap() const { return (bankCount() - 1) * bankGap; }

// One bank needs 44 + 12 = 56 points and is raised to the least height of 72; two need 4 + 88 + 12
// = 104.
double MeterModel::minimumHeight() const {
    const int banks = bankCount();
    return std::max(leastPanelHeight, (banks - 1) * bankGap + banks * bankHeight + 2 * panelPadding);
}

// Takes one name height off for each bank, so one bank gives 72 − 15 = 57 and two give 104 − 30 =
// 74.
double MeterModel::meterOnlyMinimumHeight() const {
    if (visibleGroups_->empty()) return minimumHeight();
    return minimumHeight() - bankCount() * deviceNameHeight;
}

// The single-bank value is fixed, so the threshold does not grow steadily: 144 for one bank, 114
// for two, 162 for three.
double MeterModel::controlsThreshold() const {
    return bankCount() == 1 ? singleBankControlsThreshold : minimumHeight() + 10;
}

double MeterModel::minimumHorizontalDetailHeight() const {
    if (visibleGroups_->empty()) return minimumHeight();
    const int banks = bankCount();
    const double rowHeight = banks == 1 ? 115 : 77;
    const double nameHeight = deviceName_->has_value() ? deviceNameHeight : 0;
    // With one bank the threshold of 144 decides, as the rows need only 127, or 142 with a device
    // name. With two banks the rows decide: 154 + 4 + 12 = 170, plus 15 for a name.
    return std::max(controlsThreshold(), banks * rowHeight + nameHeight + (banks - 1) * bankGap + 2 * panelPadding);
}

double MeterModel::minimumStackedWidth() const {
    return stackedWidth(minimumDetailsPitch(), minimumPartitionWidth, channelsPerBank, true);
}

double MeterModel::minimumStackedDetailWidth(int channelsPerRow) const {
    return stackedWidth(minimumDetailsPitch(), minimumPartitionWidth, channelsPerRow, true);
}

// Passing the display limit as the row length puts all channels of a group in one row, so the
// group with the most channels sets the width.
double MeterModel::maximumStackedWidth() const {
    return stackedWidth(maximumChannelPitch, maximumPartitionWidth, displayLimit, true);
}

// The height left for each row once padding, gaps, headings and name are taken off; it can be
// negative in a very low window. Groups of 8 and 16 channels in rows of 8 make 3 rows: a detailed
// 199-point window without a name leaves 199 − 12 − 9 − 28 = 150, so 50 each.
double MeterModel::stackedRowHeight(double windowHeight, int channelsPerRow, bool detailed) const {
    const auto& groups = visibleGroups_.get();
    const int perRow = std::clamp(channelsPerRow, 1, displayLimit);
    const int k = static_cast<int>(groups.size());
    int rows = 0;
    for (const auto group : groups) rows += ceilDiv(count(group), perRow);
    // Of the gaps between rows, k − 1 separate groups and the other rows − k lie inside a group,
    // each kind with its own spacing.
    const double gaps = std::max(k - 1, 0) * stackedGroupSpacing + std::max(rows - k, 0) * bankGap;
    const double headings = detailed ? (groupHeadingHeight + stripSpacing) * k : 0;
    const double nameHeight = detailed && deviceName_->has_value() ? deviceNameHeight : 0;
    return (windowHeight - 2 * panelPadding - gaps - headings - nameHeight) / std::max(rows, 1);
}

// Numbers need both room in height, 1.5 times the meter-only minimum (85.5 points for one bank),
// and room in width. The width is tested at the reduced compact pitch, for the stacked layout when
// a row length is given and otherwise for the side-by-side one.
bool MeterModel::showsChannelNumbers(Size size, std::optional<int> stackedChannelsPerRow) const {
    if (visibleGroups_->empty()) return false;
    if (size.height < 1.5 * meterOnlyMinimumHeight()) return false;
    const double need = stackedChannelsPerRow
                            ? std::ceil(stackedWidth(compactChannelPitch - compactPitchReduction, minimumPartitionWidth,
                                                     *stackedChannelsPerRow, false))
                            : minimumWidth();
    return need <= size.width;
}

}  // namespace peakwell
