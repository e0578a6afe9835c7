/*
 * Fills the function table with the linked dns_sd.h functions, in the order DnsSdFunctions
 * declares its members.
 */
#include "core/mobile/dns_sd/dns_sd_functions.hpp"

namespace peakwell {

DnsSdFunctions linkedDnsSdFunctions() {
    return DnsSdFunctions{&DNSServiceRegister,     &DNSServiceBrowse,    &DNSServiceResolve,
                          &DNSServiceQueryRecord,  &DNSServiceRefSockFD, &DNSServiceProcessResult,
                          &DNSServiceRefDeallocate};
}

}  // namespace peakwell
