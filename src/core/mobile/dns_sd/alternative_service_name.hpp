#pragma once

#include <string>

namespace peakwell {

// The name to try when `name` is already taken on the network: "Peakwell"
// becomes "Peakwell #2", "Peakwell #2" becomes "Peakwell #3" (the form Avahi
// gives its own alternatives). The result stays within the 63 bytes of a
// DNS label, shortening the name before the number at a UTF-8 boundary.
std::string alternativeServiceName(const std::string& name);

}  // namespace peakwell
