/*
 * Builds the status line piece by piece: off ends it at once, otherwise the page's address and
 * port come first and at most one advertisement failure follows.
 */
#include "core/shell/sharing_status.hpp"

namespace peakwell {
namespace {

bool isNotAdvertised(const std::optional<MobileMeterAdvertisement>& advertisement) {
    return advertisement && advertisement->kind == MobileMeterAdvertisement::Kind::notAdvertised;
}

}  // namespace

std::string SharingStatus::text() const {
    if (!enabled) return "sharing is off";
    std::string text = "sharing on";
    if (pagePort) {
        text += " " + address + ":" + std::to_string(*pagePort);
        if (*pagePort != preferredPagePort) {
            text += " (the page is on another port this time: " + std::to_string(preferredPagePort) + " is taken)";
        }
    } else {
        text += "; the page is not served yet";
    }
    // Without an advertisement, companions need the port as well.
    const auto& unadvertised = isNotAdvertised(pageAdvertisement) ? pageAdvertisement : companionAdvertisement;
    // The page's failure wins over the companions'. This second check is still needed, as the
    // fallback may be empty or advertised, and it makes the dereference below valid.
    if (isNotAdvertised(unadvertised)) {
        text += "; not advertised: " + unadvertised->detail;
        if (companionPort) text += "; companions on port " + std::to_string(*companionPort);
    }
    return text;
}

}  // namespace peakwell
