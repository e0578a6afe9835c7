#include "core/mobile/dns_sd/dns_sd_operation.hpp"

#include <utility>

namespace peakwell {

void DnsSdOperation::start(DNSServiceRef ref, std::function<void(DNSServiceErrorType)> broken) {
    stop();
    ref_ = ref;
    broken_ = std::move(broken);
    const int fd = functions_.refSockFD(ref_);
    if (fd < 0) {
        stop();
        if (broken_) broken_(kDNSServiceErr_BadReference);
        return;
    }
    watch_ = loop_.watchReadable(fd, [this] { process(); });
}

void DnsSdOperation::stop() {
    watch_.cancel();
    if (ref_ != nullptr) functions_.refDeallocate(std::exchange(ref_, nullptr));
}

void DnsSdOperation::process() {
    // Calls the request's callback for what has arrived. Callbacks report on a
    // later turn of the loop; should one stop the operation all the same,
    // nothing of it is touched afterwards.
    const DNSServiceErrorType error = functions_.processResult(ref_);
    if (error != kDNSServiceErr_NoError && running()) {
        auto broken = broken_;
        stop();
        if (broken) broken(error);
    }
}

}  // namespace peakwell
