/*
 * Turns the meter model, the readings and the fader motion into a picture of the panel for one
 * size. Composer appends to the picture in a single pass: a lone button when the layout has no
 * sections, else an optional device-name line followed by the groups, side by side or stacked.
 * Both arrangements first settle one row height, because the scale and strip steps read it, and
 * both place their strips through groupBank. The finished picture carries frames that reportFrames
 * then passes on to the model.
 */
#include "core/display/meter_panel.hpp"

#include <algorithm>
#include <string>

#include "core/display/meter_palette.hpp"

namespace peakwell {

namespace {

// max(value, least), with not-a-number giving `least`.
double atLeast(double value, double least) { return value >= least ? value : least; }

// Holds references only, so the arguments must outlive it. It appends to the picture and clears
// nothing, so each picture takes one Composer and one call of compose.
class Composer {
public:
    Composer(const MeterModel& model, const MeterDeckLayout& layout, const ReadingsMap& readings,
             const MeterFeed::MotionMap& motion, MeterPanelPicture& picture)
        : model_(model), layout_(layout), readings_(readings), motion_(motion), picture_(picture) {}

    void compose(const MeterPanel::Options& options) {
        if (layout_.sections.empty()) {
            emptyState(options);
            return;
        }
        const double left = layout_.horizontalPadding;
        double top = MeterPanel::verticalPadding;
        // The name line pushes the content down here; sideBySideContent takes the same height off
        // its rows, so both must go by the same test.
        if (showsDeviceName()) {
            deviceNameLine(left, top);
            top += MeterModel::deviceNameHeight;
        }
        if (picture_.stacked) {
            stackedContent(left, top);
        } else {
            sideBySideContent(left, top);
        }
    }

private:
    bool full() const { return layout_.readouts == MeterReadouts::full; }
    bool showsDeviceName() const { return full() && model_.deviceName().get().has_value(); }

    // Centres the button: with the default 92 by 16 in a panel of 200 by 100 it lands at (54, 42).
    // The row height, scales, strips and group frames keep their initial values.
    void emptyState(const MeterPanel::Options& options) {
        const Size size = options.viewChannelsButtonSize;
        ViewChannelsButton button;
        button.frame = {(picture_.size.width - size.width) / 2, (picture_.size.height - size.height) / 2, size.width,
                        size.height};
        // Hidden groups are listed as well, since this menu is how they are brought back.
        for (const ChannelGroup group : channel_group::allCases) {
            button.toggles.push_back({group, std::string(channel_group::rawValue(group)), model_.isVisible(group)});
        }
        picture_.controlFrames.push_back(button.frame);
        picture_.viewChannelsButton = std::move(button);
    }

    // Needs a device name to be present, which showsDeviceName checks first, as the optional is
    // dereferenced here without a test. The full text is kept in the picture apart from the
    // drawing command, which may shrink or truncate it.
    void deviceNameLine(double left, double top) {
        const std::string& name = *model_.deviceName().get();
        picture_.deviceName = PanelTextLine{{left, top, layout_.panelWidth, MeterModel::deviceNameHeight}, name};
        picture_.chrome.push_back(DrawText{.text = name,
                                           .font = TextFont::system(MeterPanel::deviceNameFontSize, FontWeight::medium),
                                           .color = meter_palette::deviceName,
                                           .position = {left, top},
                                           .anchor = TextAnchor::topLeading,
                                           .maxWidth = layout_.panelWidth,
                                           .minimumScaleFactor = MeterPanel::deviceNameMinimumScale,
                                           .truncation = TextTruncation::middle});
    }

    // Divides what is left of the height, after paddings, bank gaps and the name line, equally
    // among the banks: 180 points for 2 banks give rows of 90. The floor of 1 keeps row heights
    // positive in a panel that is too short, and the rows then run past its bottom.
    void sideBySideContent(double left, double top) {
        const double nameHeight = showsDeviceName() ? MeterModel::deviceNameHeight : 0;
        const int banks = model_.bankCount();
        rowHeight_ = atLeast(
            (picture_.size.height - 2 * MeterModel::panelPadding - model_.totalBankGap() - nameHeight) / banks, 1);
        picture_.rowHeight = rowHeight_;
        for (int row = 0; row < banks; ++row) {
            const double y = top + row * (rowHeight_ + MeterModel::bankGap);
            double x = scaleColumn(left, y);
            for (const auto& section : layout_.sections) {
                groupBank(section, row, x, y, true);
                // Advances even when the group has no channels left in this row, so that each
                // group keeps its column in every bank.
                x += section.width;
            }
        }
    }

    // Walks down the panel one group at a time. The row height is the same for all groups, while
    // the number of rows follows from each group's own channels, so the blocks differ in height.
    void stackedContent(double left, double top) {
        rowHeight_ = atLeast(model_.stackedRowHeight(picture_.size.height, layout_.channelsPerRow, full()), 1);
        picture_.rowHeight = rowHeight_;
        double y = top;
        for (const auto& section : layout_.sections) {
            const double contentLeft = left + MeterModel::stackedLeadingInset;
            const double bridgeWidth = layout_.scaleWidth + section.width;
            double bridgeTop = y;
            if (full()) {
                heading(section.group, {contentLeft, y, bridgeWidth, MeterModel::groupHeadingHeight});
                bridgeTop += MeterModel::groupHeadingHeight + MeterModel::stripSpacing;
            }
            const int rows = model_.bankCount(section.group, layout_.channelsPerRow);
            for (int row = 0; row < rows; ++row) {
                const double rowTop = bridgeTop + row * (rowHeight_ + MeterModel::bankGap);
                groupBank(section, row, scaleColumn(contentLeft, rowTop), rowTop, false);
            }
            // Gaps lie only between rows: 3 rows of 40 take 120 plus two gaps. The max keeps a
            // group without rows from getting a negative height.
            const double bridgeHeight = rows * rowHeight_ + std::max(rows - 1, 0) * MeterModel::bankGap;
            const double itemHeight = bridgeTop - y + bridgeHeight;
            picture_.chrome.push_back(
                FillRect{{left, y, MeterPanel::dividerWidth, itemHeight}, channel_group::dividerColor(section.group)});
            // One frame covers the whole block here, heading and inset included. Side by side, a
            // group instead gets one frame for each bank in which it has channels, so a group can
            // occur more than once in the list.
            picture_.groupFrames.push_back(
                {section.group, {left, y, MeterModel::stackedLeadingInset + bridgeWidth, itemHeight}});
            y += itemHeight + MeterModel::stackedGroupSpacing;
        }
    }

    void heading(ChannelGroup group, Rect frame) {
        std::string title(channel_group::rawValue(group));
        picture_.chrome.push_back(DrawText{.text = title,
                                           .font = TextFont::system(MeterPanel::headingFontSize, FontWeight::medium),
                                           .color = meter_palette::stackedHeading,
                                           .position = {frame.x, frame.midY()},
                                           .anchor = TextAnchor::leading,
                                           .maxWidth = frame.width});
        // The drawing command above has taken its copy of the title, so the string can be moved
        // only now.
        picture_.headings.push_back({frame, std::move(title)});
    }

    // Places the scale at the start of a row with full readouts; answers
    // where the sections begin.
    double scaleColumn(double x, double y) {
        // Reads rowHeight_, so a row's height must be settled before this is called.
        if (!full()) return x;
        picture_.scales.push_back({{x, y, layout_.scaleWidth, rowHeight_}, MeterScale{MeterPanel::scaleLabelInset}});
        return x + layout_.scaleWidth;
    }

    // Places one bank of one group, with (x, y) as the top left of the section. The stacked caller
    // draws its own divider and reports its own frame, so both are left out when sideBySide is
    // false.
    void groupBank(const MeterDeckLayout::Section& section, int row, double x, double y, bool sideBySide) {
        const ChannelGroup group = section.group;
        const ChannelRange range = model_.channels(group, row, layout_.channelsPerRow);
        if (sideBySide && !range.empty()) {
            // The bar is centred in the partition: a partition of 10 and a bar of 2 put it 4
            // points in. A row only 1 point high would give 1 - 4 = -3, which the max turns into
            // 0.
            picture_.chrome.push_back(
                FillRect{{x + (section.partition - MeterPanel::dividerWidth) / 2, y + MeterPanel::dividerInset,
                          MeterPanel::dividerWidth, std::max(rowHeight_ - 2 * MeterPanel::dividerInset, 0.0)},
                         channel_group::dividerColor(group)});
            picture_.groupFrames.push_back({group, {x, y, section.width, rowHeight_}});
        }
        if (range.empty()) return;

        double stripX = x + section.partition;
        if (section.centersSingleChannel) {
            // Splits the unused width evenly: a section of 40 with a partition of 8 and one strip
            // of 12 leaves 20, so the strip moves 10 further right. A strip wider than its space
            // is not shifted left over the divider.
            stripX += std::max(section.width - section.partition - range.count() * section.pitch, 0.0) / 2;
        }
        const auto groupReadings = readings_.find(group);
        const auto groupMotion = motion_.find(group);
        // A channel without a reading still gets its strip, with the level, peak and fader at
        // their initial values, so the strips do not shift when readings come and go. Channel
        // indexes start at 0 and the numbers shown at 1.
        for (int index = range.lowerBound; index < range.upperBound; ++index) {
            MeterStrip strip;
            strip.group = group;
            strip.number = index + 1;
            if (groupReadings != readings_.end()) {
                const auto found = groupReadings->second.find(index);
                if (found != groupReadings->second.end()) {
                    strip.level = found->second.level;
                    strip.peak = found->second.peak;
                    strip.fader = found->second.fader;
                }
            }
            // Being in the map is what counts as moving; the entry's value is not looked at. An
            // entry must be removed before the fader is drawn as resting.
            strip.isFaderMoving = groupMotion != motion_.end() && groupMotion->second.contains(index);
            strip.readouts = layout_.readouts;
            strip.channelNumberFontSize = layout_.channelNumberFontSize;
            picture_.strips.push_back({{stripX, y, section.pitch, rowHeight_}, strip});
            stripX += section.pitch;
        }
    }

    const MeterModel& model_;
    const MeterDeckLayout& layout_;
    const ReadingsMap& readings_;
    const MeterFeed::MotionMap& motion_;
    MeterPanelPicture& picture_;
    double rowHeight_ = 1;
};

}  // namespace

bool MeterPanel::isStacked(const MeterModel& model, Size size) {
    return model.stackedHeightThreshold().get() <= size.height;
}

MeterPanelPicture MeterPanel::compose(const MeterModel& model, const ReadingsMap& readings,
                                      const MeterFeed::MotionMap& faderMotion, Size size, const Options& options) {
    const bool stacked = isStacked(model, size);
    const MeterDeckLayout layout(model, size, stacked);
    return compose(model, layout, stacked, readings, faderMotion, size, options);
}

// The layout and `stacked` must belong together and to this size; neither is checked. Composer is
// given the picture's own copy of the layout, so what is drawn and what redrawOf later compares
// are the same.
MeterPanelPicture MeterPanel::compose(const MeterModel& model, const MeterDeckLayout& layout, bool stacked,
                                      const ReadingsMap& readings, const MeterFeed::MotionMap& faderMotion, Size size,
                                      const Options& options) {
    MeterPanelPicture picture;
    picture.size = size;
    picture.stacked = stacked;
    picture.layout = layout;
    Composer(model, picture.layout, readings, faderMotion, picture).compose(options);
    return picture;
}

// The lists are compared separately, so a change in one does not reassign the other. Control
// frames exist only in the empty state and group frames only outside it, so switching between the
// two hands the model an empty list for the one that went away.
bool MeterPanel::reportFrames(MeterModel& model, const MeterPanelPicture& picture) {
    bool assigned = false;
    if (model.controlFrames() != picture.controlFrames) {
        model.setControlFrames(picture.controlFrames);
        assigned = true;
    }
    if (model.meterGroupFrames() != picture.groupFrames) {
        model.setMeterGroupFrames(picture.groupFrames);
        assigned = true;
    }
    return assigned;
}

}  // namespace peakwell
