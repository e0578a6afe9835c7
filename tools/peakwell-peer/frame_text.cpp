/*
 * Turns a meter frame into text in two forms: plain lines with exact values, and a terminal screen
 * with coloured bars and rounded values. Both walk the frame's groups and channels in their given
 * order and keep no state between calls. The screen form builds all its lines first, cuts them to
 * the terminal's height and only then adds the cursor escapes, so one string redraws the whole
 * screen.
 */
#include "frame_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/meters/channel_group.hpp"
#include "core/mobile_frame/mobile_meter_kind.hpp"

namespace peakwell {
namespace {

std::string groupTitle(MobileMeterKind kind) {
    return std::string(channel_group::rawValue(mobile_meter_kind::channelGroup(kind)));
}

// One decimal for the meters; "-inf" for silence; "-" when absent.
std::string shortNumber(const std::optional<double>& value) {
    if (!value) return "-";
    if (std::isinf(*value)) return *value < 0 ? "-inf" : "+inf";
    if (std::isnan(*value)) return "nan";
    char text[32];
    // snprintf() cuts off and terminates a value too long for the buffer, so a huge number can't
    // overrun it.
    std::snprintf(text, sizeof text, "%.1f", *value);
    return text;
}

// Text that is already wide enough is returned whole, so an oversized value shifts its line
// instead of losing digits.
std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The bars span -60 to 0 dB; both the cell arithmetic and the colours derive from this.
constexpr double meterFloor = -60.0;

// The cell of a bar of `width` cells that `decibels` falls in (-1 below the floor).
int cellOf(double decibels, int width) {
    // NaN has to be caught first, because converting it to int is undefined.
    if (std::isnan(decibels) || decibels <= meterFloor) return -1;
    // Rounding up gives every level above the floor at least one cell. With 20 cells, -30 dB is a
    // fraction of 0.5 and yields cell 9, so ten cells light up; -59.9 dB yields cell 0, and
    // anything above 0 dB stays in cell 19.
    const double fraction = std::min((decibels - meterFloor) / -meterFloor, 1.0);
    return std::clamp(static_cast<int>(std::ceil(fraction * width)) - 1, -1, width - 1);
}

const char* zoneColour(int cell, int width) {
    // With 20 cells each spans 3 dB: cell 14 starts at exactly -18 and is still green, cell 15 at
    // -15 is yellow, and cell 19 at -3 is red.
    const double decibels = meterFloor + -meterFloor * cell / width;  // the cell's lower edge
    if (decibels > -6.0) return "\x1b[0;31m";                         // red
    if (decibels > -18.0) return "\x1b[0;33m";                        // yellow
    return "\x1b[0;32m";                                              // green
}

std::string bar(const MobileMeterChannel& channel, int width) {
    // An absent or silent value becomes -1, which no cell of the loop matches. A peak shows only
    // beyond the filled part, since the level is tested first.
    const int filled = channel.level ? cellOf(*channel.level, width) : -1;
    const int peak = channel.peak ? cellOf(*channel.peak, width) : -1;
    std::string out;
    const char* style = nullptr;  // the escape now in effect
    auto use = [&](const char* wanted) {
        // Compares pointers, not text. That keeps escapes to where the style changes; two equal
        // styles at different addresses would merely repeat one.
        if (style != wanted) out += wanted;
        style = wanted;
    };
    static const char* const dim = "\x1b[0;2m";
    for (int cell = 0; cell < width; ++cell) {
        if (cell <= filled) {
            use(zoneColour(cell, width));
            out += "\u2588";  // full block
        } else if (cell == peak) {
            use(zoneColour(cell, width));
            out += "|";
        } else {
            use(dim);
            out += "\u00b7";  // middle dot
        }
    }
    out += "\x1b[0m";
    return out;
}

}  // namespace

std::string exactNumber(double value) {
    if (std::isinf(value)) return value < 0 ? "-inf" : "+inf";
    if (std::isnan(value)) return "nan";
    char text[64];
    // Without a format or precision, to_chars() writes the shortest digits that read back as the
    // same double, whatever the locale. It adds no terminator, so the end comes from `result.ptr`.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string plainFrameText(const MobileMeterFrame& frame, bool withStreamTime) {
    std::string out;
    out += "Device: " + (frame.deviceName ? *frame.deviceName : std::string("(none reported)")) + "\n";
    if (withStreamTime && frame.streamTime) {
        char seconds[48];
        std::snprintf(seconds, sizeof seconds, "%.3f", *frame.streamTime);
        out += std::string("Stream time: ") + seconds + " s\n";
    }
    if (frame.groups.empty()) out += "No channel groups shown.\n";
    for (const auto& group : frame.groups) {
        out += groupTitle(group.kind) + "\n";
        for (const auto& channel : group.channels) {
            out += padLeft(std::to_string(channel.number), 4);
            // Only a channel with all three values absent gets this note; otherwise each missing
            // value is simply left out.
            if (!channel.level && !channel.peak && !channel.fader) {
                out += "  no reading\n";
                continue;
            }
            if (channel.level) out += "  level " + exactNumber(*channel.level) + " dBFS";
            if (channel.peak) out += "  peak " + exactNumber(*channel.peak) + " dBFS";
            if (channel.fader) out += "  fader " + exactNumber(*channel.fader) + " dB";
            out += "\n";
        }
    }
    return out;
}

std::string terminalScreenText(const MobileMeterFrame& frame, const TerminalScreen& screen) {
    std::vector<std::string> lines;
    {
        std::string status =
            screen.stale ? "\x1b[1;7;31m " + screen.status + " \x1b[0m" : "\x1b[1;32m" + screen.status + "\x1b[0m";
        std::string title = "\x1b[1m" + screen.title + "\x1b[0m";
        if (frame.deviceName) title += "  " + *frame.deviceName;
        lines.push_back(title + "  " + status);
    }
    // "  12 " + bar + "  -18.5  pk -12.3  fd  -3.5"
    const int fixed = 5 + 2 + 6 + 5 + 6 + 5 + 6;
    // The fixed columns add up to 35 and one more stays free at the right edge: 80 columns leave a
    // bar of 44. The bar stays at 10 cells below 46 columns and at 60 from 96 upwards.
    const int width = std::clamp(screen.columns - fixed - 1, 10, 60);
    if (frame.groups.empty()) lines.emplace_back("No channel groups shown.");
    for (const auto& group : frame.groups) {
        lines.push_back("\x1b[1m" + groupTitle(group.kind) + "\x1b[0m");
        for (const auto& channel : group.channels) {
            std::string line = padLeft(std::to_string(channel.number), 4) + " " + bar(channel, width);
            line += "  " + padLeft(shortNumber(channel.level), 6);
            line += "  pk " + padLeft(shortNumber(channel.peak), 6);
            line += "  fd " + padLeft(shortNumber(channel.fader), 6);
            lines.push_back(std::move(line));
        }
    }
    // At least two rows, so that the title survives beside the notice about hidden lines.
    const auto rows = static_cast<std::size_t>(std::max(screen.rows, 2));
    if (lines.size() > rows) {
        // Counted before the resize, with one row set aside for the notice: 30 lines on 24 rows
        // keep 23 and report 7 hidden.
        const auto hidden = lines.size() - (rows - 1);
        lines.resize(rows - 1);
        lines.push_back("(" + std::to_string(hidden) + " more lines; enlarge the terminal to see them)");
    }

    // Goes to the top-left corner without clearing, which avoids flicker. Each line then erases
    // its own remainder, and the final escape erases what a longer screen left below.
    std::string out = "\x1b[H";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        out += "\x1b[K";
        // No newline after the last line, because on a full screen it would scroll the title away.
        if (i + 1 < lines.size()) out += "\n";
    }
    out += "\x1b[J";
    return out;
}

}  // namespace peakwell
