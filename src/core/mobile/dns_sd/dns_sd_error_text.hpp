#pragma once

#include <dns_sd.h>

#include <string>

namespace peakwell {

// A readable description of an error code of the dns_sd.h API, e.g. "name conflict".
std::string dnsSdErrorText(DNSServiceErrorType error);

}  // namespace peakwell
