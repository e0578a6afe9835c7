/*
 * Splits a trailing " #N" off the name and counts it up, or starts at 2 when there is none, then
 * cuts the base so that base and suffix together fit the limit.
 */
#include "core/mobile/dns_sd/alternative_service_name.hpp"

#include <cstddef>

namespace peakwell {

std::string alternativeServiceName(const std::string& name) {
    constexpr std::size_t maxLabelBytes = 63;
    std::string base = name;
    unsigned long number = 2;
    const auto mark = name.rfind(" #");
    // Only one to nine digits without a leading zero count as a number, so stoul cannot throw;
    // "Host #07" becomes "Host #07 #2".
    if (mark != std::string::npos && mark + 2 < name.size() &&
        name.find_first_not_of("0123456789", mark + 2) == std::string::npos && name[mark + 2] != '0' &&
        name.size() - mark - 2 <= 9) {
        base = name.substr(0, mark);
        number = std::stoul(name.substr(mark + 2)) + 1;
    }
    const std::string suffix = " #" + std::to_string(number);
    if (base.size() + suffix.size() > maxLabelBytes) {
        std::size_t keep = maxLabelBytes - suffix.size();
        // Never cut a character in two: step back over continuation bytes.
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
        base.resize(keep);
    }
    return base + suffix;
}

}  // namespace peakwell
