#pragma once

#include <functional>

#include "core/mobile/dns_sd/dns_sd_functions.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// One request to the DNS-SD service in progress: the reference a call of the
// API made, with the reference's socket watched on the main loop so that its
// results are processed (and its callback called) as they arrive. Destroying
// it, or stop(), ends the request; its callback is not called afterwards.
class DnsSdOperation {
public:
    DnsSdOperation(MainLoop& loop, DnsSdFunctions functions) : loop_(loop), functions_(functions) {}
    ~DnsSdOperation() { stop(); }
    DnsSdOperation(const DnsSdOperation&) = delete;
    DnsSdOperation& operator=(const DnsSdOperation&) = delete;

    // Takes over `ref` (made by a successful call) and starts processing its
    // results. `broken` runs, with the error, when they can no longer be read
    // (the connection to the service is lost); the request is ended by then.
    void start(DNSServiceRef ref, std::function<void(DNSServiceErrorType)> broken);
    void stop();
    bool running() const { return ref_ != nullptr; }

private:
    void process();

    MainLoop& loop_;
    DnsSdFunctions functions_;
    DNSServiceRef ref_ = nullptr;
    std::function<void(DNSServiceErrorType)> broken_;
    Cancellable watch_;
};

}  // namespace peakwell
