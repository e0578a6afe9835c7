#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/meters/channel_counts.hpp"
#include "core/meters/channel_group.hpp"
#include "core/meters/channel_range.hpp"
#include "core/meters/meter_reading.hpp"
#include "core/meters/meter_text_widths.hpp"
#include "core/platform/geometry.hpp"
#include "core/platform/published.hpp"
#include "core/platform/settings_keys.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/text_metrics.hpp"

namespace peakwell {

// The view state of the meters, shared by the meter window, the panel, the
// context popover, the menu-bar item and the mobile host:
// - the user's choices, persisted in the settings store (channels shown per
//   group, visible groups, pinning, window opacity);
// - transient state set by other parts (device name, stacking threshold,
//   the rectangles the panel reports);
// - the layout constants of the meter display;
// - the size rules derived from the selection.
//
// Observable: every observable property announces the change through
// objectWillChange() before it assigns, and offers a stream of its values.
// Main thread only.
class MeterModel {
public:
    // ---- Layout constants (points) ----
    static constexpr int channelsPerBank = 8;
    static constexpr int displayLimit = 24;
    static constexpr double panelPadding = 6;
    static constexpr double compactPaddingReduction = 0.8999999999999999;  // 6 × 0.15 in double precision
    static constexpr double bankGap = 4;
    static constexpr double compactChannelPitch = 15;
    static constexpr double meterWidthRatio = 0.23;
    static constexpr double compactMeterWidth = 3.45;
    static constexpr double compactPitchReduction = 2.8875;
    static constexpr double meterOnlyChannelPitch = 5;
    static constexpr double channelNumberHeight = 13;
    static constexpr double stripSpacing = 2;
    static constexpr double readoutFontSize = 9;
    static constexpr double readoutPadding = 1;
    static constexpr double maximumChannelPitch = 34;
    static constexpr double minimumPartitionWidth = 5;
    static constexpr double maximumPartitionWidth = 8;
    static constexpr double scaleWidth = 27;
    static constexpr double stackedLeadingInset = 7;
    static constexpr double deviceNameHeight = 15;
    static constexpr double groupHeadingHeight = 12;
    static constexpr double stackedGroupSpacing = 5;

    // Fixed numbers of the size rules.
    static constexpr double bankHeight = 44;        // height per bank
    static constexpr double leastPanelHeight = 72;  // least panel height
    static constexpr double emptyPanelWidth = 132;  // width of a panel without visible groups
    static constexpr double singleBankControlsThreshold = 144;
    static constexpr int defaultChannelCount = 2;
    static constexpr double minimumViewerOpacity = 0.3;
    static constexpr double maximumViewerOpacity = 1.0;

    // Settings keys.
    static constexpr const char* visibleGroupsKey = settings_keys::visibleChannelGroups.key;
    static constexpr const char* pinnedKey = settings_keys::pinned.key;
    static constexpr const char* viewerOpacityKey = settings_keys::viewerOpacity.key;
    // "channels." followed by the group's raw value.
    static const char* channelsKey(ChannelGroup group);

    // Reads the persisted choices from `defaults` (writes nothing) and
    // measures the readout and channel-number widths once with `metrics`.
    // The store must outlive the model.
    MeterModel(SettingsStore& defaults, const TextMetrics& metrics);
    // The same with widths measured beforehand.
    MeterModel(SettingsStore& defaults, MeterTextWidths widths);
    MeterModel(const MeterModel&) = delete;
    MeterModel& operator=(const MeterModel&) = delete;

    const ObjectWillChange& objectWillChange() const { return objectWillChange_; }

    // ---- Persisted choices ----
    // How many channels of each group are shown, 1 … 24 (every group has an entry).
    const Published<ChannelCounts>& selected() const { return selected_; }
    // The groups shown, always in canonical order.
    const Published<std::vector<ChannelGroup>>& visibleGroups() const { return visibleGroups_; }
    // Whether the meter window floats above other windows.
    const Published<bool>& pinned() const { return pinned_; }
    // The window opacity in effect, always within 0.3 … 1.
    const Published<double>& appliedViewerOpacity() const { return appliedViewerOpacity_; }

    // selected[group], or 2 when the group has no entry.
    int count(ChannelGroup group) const;
    // Sets the channel count of a group and stores it; counts outside 1 … 24
    // are refused. Notifies even when the count is unchanged.
    void select(int count, ChannelGroup group);
    bool isVisible(ChannelGroup group) const;
    // Shows or hides a group and stores the new list; no-op when nothing changes.
    // Hiding the last visible group is allowed.
    void setVisible(bool visible, ChannelGroup group);
    // Assigns (notifying) and stores, on every call.
    void setPinned(bool pinned);
    double viewerOpacity() const { return appliedViewerOpacity_.get(); }
    // Clamps to 0.3 … 1 (non-finite: 1.0); assigns and stores only a change.
    void setViewerOpacity(double opacity);

    // ---- Transient state ----
    const Published<std::optional<std::string>>& deviceName() const { return deviceName_; }
    void setDeviceName(std::optional<std::string> name) { deviceName_.set(std::move(name)); }
    // The panel height from which the panel stacks its groups; +∞ until the
    // window's size limits set it.
    const Published<double>& stackedHeightThreshold() const { return stackedHeightThreshold_; }
    void setStackedHeightThreshold(double height) { stackedHeightThreshold_.set(height); }

    // Frames reported by the panel (panel coordinates: top-left origin, y down). Not observable.
    const std::vector<Rect>& controlFrames() const { return controlFrames_; }
    void setControlFrames(std::vector<Rect> frames) { controlFrames_ = std::move(frames); }
    const std::vector<MeterGroupFrame>& meterGroupFrames() const { return meterGroupFrames_; }
    void setMeterGroupFrames(std::vector<MeterGroupFrame> frames) { meterGroupFrames_ = std::move(frames); }
    // The visible group whose reported frame contains the point (left and top
    // edges inclusive, right and bottom exclusive); the first in list order.
    std::optional<ChannelGroup> group(Point point) const;

    // ---- Measured widths ----
    const MeterTextWidths& textWidths() const { return textWidths_; }
    double minimumDetailsPitch() const { return textWidths_.minimumDetailsPitch; }
    // The width a channel number of a group with `channelCount` channels needs
    // (two digits from 10 channels on).
    double channelNumberWidth(int channelCount) const {
        return channelCount >= 10 ? textWidths_.twoDigitNumberWidth : textWidths_.oneDigitNumberWidth;
    }

    // ---- Size rules ----
    // Channels of a group in one side-by-side bank: min(count, 8).
    int columns(ChannelGroup group) const;
    int columnCount() const;
    double standardCompactWidth() const;
    double minimumWidth() const;
    double meterOnlyWidth() const;
    double maximumWidth() const;
    double minimumControlsWidth() const;
    double maximumControlsWidth() const;
    double maximumHorizontalDetailWidth(double standardLimit, double visibleWidth) const;
    int bankCount() const;
    // Rows a group needs with `channelsPerRow` (absent: 8; else clamped to 1 … 24).
    int bankCount(ChannelGroup group, std::optional<int> channelsPerRow) const;
    int stackedBankCount() const;
    // The channel indexes of a group in row `bank`.
    ChannelRange channels(ChannelGroup group, int bank, std::optional<int> channelsPerRow = std::nullopt) const;
    double groupWidth(ChannelGroup group, double pitch, double partition) const;
    double totalBankGap() const;
    double minimumHeight() const;
    double meterOnlyMinimumHeight() const;
    double controlsThreshold() const;
    double minimumHorizontalDetailHeight() const;
    double minimumStackedWidth() const;
    double minimumStackedDetailWidth(int channelsPerRow) const;
    double maximumStackedWidth() const;
    double stackedRowHeight(double windowHeight, int channelsPerRow, bool detailed) const;
    bool showsChannelNumbers(Size size, std::optional<int> stackedChannelsPerRow) const;

private:
    double rowWidth(double pitch, double partition, bool detailed) const;
    double stackedWidth(double pitch, double partition, int channelsPerRow, bool detailed) const;
    static int rowsPerGroup(int count, std::optional<int> channelsPerRow);

    ObjectWillChange objectWillChange_;
    std::vector<Rect> controlFrames_;
    std::vector<MeterGroupFrame> meterGroupFrames_;
    Published<ChannelCounts> selected_;
    Published<std::vector<ChannelGroup>> visibleGroups_;
    Published<std::optional<std::string>> deviceName_;
    Published<double> stackedHeightThreshold_;
    Published<bool> pinned_;
    Published<double> appliedViewerOpacity_;
    SettingsStore& defaults_;
    MeterTextWidths textWidths_;
};

}  // namespace peakwell
