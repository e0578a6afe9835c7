#pragma once

#include <string_view>

namespace peakwell {

// The meter page: HTML, style and script in one document, served from
// memory. It opens /frames and draws the newest frame on a canvas at the
// display's rate.
std::string_view webViewerPage();

}  // namespace peakwell
