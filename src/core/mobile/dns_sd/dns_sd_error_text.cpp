/*
 * Turns a DNS-SD error code into a short phrase, which callers put in parentheses inside their own
 * failure messages. A code without a phrase comes out as its number, so the text is never empty.
 */
#include "core/mobile/dns_sd/dns_sd_error_text.hpp"

namespace peakwell {

std::string dnsSdErrorText(DNSServiceErrorType error) {
    // Newer versions of the API than every dns_sd.h declares; Bonjour on
    // Windows answers with it when its service is stopped.
    constexpr DNSServiceErrorType serviceNotRunning = -65563;
    switch (error) {
        case kDNSServiceErr_NoError: return "no error";
        case kDNSServiceErr_Unknown: return "unknown error";
        case kDNSServiceErr_NoSuchName: return "no such name";
        case kDNSServiceErr_NoMemory: return "out of memory";
        case kDNSServiceErr_BadParam: return "bad parameter";
        case kDNSServiceErr_BadReference: return "bad reference";
        case kDNSServiceErr_BadState: return "bad state";
        case kDNSServiceErr_BadFlags: return "bad flags";
        case kDNSServiceErr_Unsupported: return "not supported";
        case kDNSServiceErr_NotInitialized: return "not initialized";
        case kDNSServiceErr_AlreadyRegistered: return "already registered";
        case kDNSServiceErr_NameConflict: return "name conflict";
        case kDNSServiceErr_Invalid: return "invalid";
        case kDNSServiceErr_Firewall: return "blocked by a firewall";
        case kDNSServiceErr_Incompatible: return "the DNS-SD service is incompatible with this program";
        case kDNSServiceErr_BadInterfaceIndex: return "bad interface index";
        case kDNSServiceErr_Refused: return "refused";
        case kDNSServiceErr_NoSuchRecord: return "no such record";
        case kDNSServiceErr_NoAuth: return "not authorized";
        // The value comes from the local constant, so this compiles with a header that lacks the
        // code. A second case of the same value, such as a header's own constant for it, would be
        // a compile error.
        case serviceNotRunning: return "the DNS-SD service is not running";
        default: break;
    }
    // Reached through the default case; -1, for example, gives "error -1".
    return "error " + std::to_string(error);
}

}  // namespace peakwell
