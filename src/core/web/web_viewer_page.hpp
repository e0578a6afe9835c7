#pragma once

#include <string_view>

namespace peakwell {

// The meter page: HTML, style and script in one document, served from
// memory. It opens /frames and draws the newest frame on a canvas at the
// display's rate.
std::string_view webViewerPage();

// The Content-Security-Policy the page is served with: nothing may load or
// run but the page's own inline script and style (named by their SHA-256),
// it may connect only to this server, and no other site may frame it.
std::string webViewerPageSecurityPolicy();

}  // namespace peakwell
