/*
 * Opens Bonjour's library and gives out its function table only when all the names were found, so
 * that a caller need not test single entries.
 */
#include "core/mobile/windows/bonjour_dns_sd_functions.hpp"

#include "core/mobile/windows/system_library.hpp"

namespace peakwell {

std::optional<DnsSdFunctions> loadBonjourDnsSdFunctions() {
    HMODULE library = loadSystemLibrary(L"dnssd.dll");
    if (library == nullptr) return std::nullopt;
    DnsSdFunctions functions;
    const bool complete = lookUpFunction(library, "DNSServiceRegister", functions.registerService) &&
                          lookUpFunction(library, "DNSServiceBrowse", functions.browse) &&
                          lookUpFunction(library, "DNSServiceResolve", functions.resolve) &&
                          lookUpFunction(library, "DNSServiceQueryRecord", functions.queryRecord) &&
                          lookUpFunction(library, "DNSServiceRefSockFD", functions.refSockFD) &&
                          lookUpFunction(library, "DNSServiceProcessResult", functions.processResult) &&
                          lookUpFunction(library, "DNSServiceRefDeallocate", functions.refDeallocate);
    if (!complete) {
        // The partly filled table is dropped along with the library it points into. On success the
        // handle is not freed, as that would leave the pointers dangling.
        FreeLibrary(library);
        return std::nullopt;
    }
    return functions;
}

}  // namespace peakwell
