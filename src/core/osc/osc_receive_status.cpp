/*
 * Maps each connection status to its three texts. title() is the base: detail() falls back to it
 * for cases with nothing to add, and settingsMessage() falls back to detail(), so needsPort reads
 * "Receive Port Required" in all three.
 */
#include "core/osc/osc_receive_status.hpp"

namespace peakwell {

std::string OSCReceiveStatus::title() const {
    // No default label, so compilers that check enum switches can point out a case added later
    // without a text; the empty return serves values outside the enum.
    switch (kind) {
        case Case::failed: return "OSC Port Error";
        case Case::needsPort: return "Receive Port Required";
        case Case::opening: return "Opening OSC Port";
        case Case::waiting: return "Waiting for OSC";
        case Case::receivingOSC: return "Receiving OSC Packets";
        case Case::receivingLevels: return "Receiving Levels";
        case Case::awaitingLevelChange: return "Waiting for a Level Change";
    }
    return {};
}

std::string OSCReceiveStatus::detail() const {
    switch (kind) {
        case Case::failed: return message;
        case Case::receivingOSC: return "Receiving OSC packets. Waiting for Global OSC level data.";
        case Case::receivingLevels: return "Receiving Global OSC peak levels.";
        case Case::awaitingLevelChange:
            // The 5 seconds is fixed text, not measured here; it must match whatever rule selects
            // this case.
            return "TotalMix FX is responding. No level changes have arrived for 5 seconds. Steady levels and a "
                   "stopped meter stream look the same over Global OSC.";
        case Case::needsPort:
        case Case::opening:
        case Case::waiting: return title();
    }
    return {};
}

std::string OSCReceiveStatus::settingsMessage() const {
    switch (kind) {
        // The failure's own message is shown unchanged.
        case Case::failed: return message;
        case Case::waiting: return "Waiting for OSC \u00B7 Check TotalMix FX\u2019s outgoing port";
        case Case::receivingOSC: return "OSC received \u00B7 Check Global OSC and Send Level Data";
        case Case::awaitingLevelChange: return "No recent level updates \u00B7 Try a varying audio signal";
        case Case::needsPort:
        case Case::opening:
        case Case::receivingLevels: return detail();
    }
    return {};
}

}  // namespace peakwell
