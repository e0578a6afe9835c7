#pragma once

#include <optional>

#include "core/mobile/dns_sd/dns_sd_functions.hpp"

namespace peakwell {

// The dns_sd.h functions of Bonjour for Windows (dnssd.dll, which Apple's
// Bonjour installs into the system folder), looked up when the program asks;
// absent where Bonjour is not installed. The library stays loaded for the
// rest of the program's life, since the table points into it.
std::optional<DnsSdFunctions> loadBonjourDnsSdFunctions();

}  // namespace peakwell
