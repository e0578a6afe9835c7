#pragma once

#include <windows.h>
#include <windns.h>

#include <optional>

#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Windows' own DNS-SD registration functions (dnsapi.dll, Windows 10 and
// later), looked up when the program asks; absent on older Windows.
struct WindowsDnsServiceFunctions {
    decltype(&DnsServiceConstructInstance) constructInstance = nullptr;
    decltype(&DnsServiceFreeInstance) freeInstance = nullptr;
    decltype(&DnsServiceRegister) registerService = nullptr;
    decltype(&DnsServiceDeRegister) deregisterService = nullptr;
    decltype(&DnsServiceRegisterCancel) cancelRegistration = nullptr;

    static std::optional<WindowsDnsServiceFunctions> load();
};

// Advertises services through Windows' own DNS-SD functions, where Bonjour
// is not installed. Windows completes each call on a thread of its own; the
// completion is handed to the main loop, where the handler runs.
//
// Windows keeps no alternative names: a name taken on the network fails the
// registration with Windows' reason.
class WindowsDnsServiceAdvertiser final : public ServiceAdvertiser {
public:
    WindowsDnsServiceAdvertiser(MainLoop& loop, WindowsDnsServiceFunctions functions)
        : loop_(loop), functions_(functions) {}

    Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) override;

private:
    MainLoop& loop_;
    WindowsDnsServiceFunctions functions_;
};

}  // namespace peakwell
