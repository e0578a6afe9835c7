#pragma once

#include <string>

#include "core/mobile_frame/mobile_meter_frame.hpp"

namespace peakwell {

// A frame as plain lines of text: device, stream time (when asked for), then
// each group with its channels and their values.
std::string plainFrameText(const MobileMeterFrame& frame, bool withStreamTime);

// A value in its shortest exact form ("-18.5", "-inf").
std::string exactNumber(double value);

// One screenful for a terminal of `columns` x `rows`, drawn from the top-left
// corner over whatever was there (ANSI): a title line with the status, then
// each group with one text meter per channel.
struct TerminalScreen {
    std::string title;   // e.g. "Peakwell at 127.0.0.1:50123"
    std::string status;  // e.g. "live", "stale"
    bool stale = false;
    int columns = 80;
    int rows = 24;
};
std::string terminalScreenText(const MobileMeterFrame& frame, const TerminalScreen& screen);

}  // namespace peakwell
