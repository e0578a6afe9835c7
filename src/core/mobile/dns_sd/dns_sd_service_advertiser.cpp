#include "core/mobile/dns_sd/dns_sd_service_advertiser.hpp"

#include <memory>
#include <string>

#include "core/mobile/dns_sd/alternative_service_name.hpp"
#include "core/mobile/dns_sd/dns_sd_error_text.hpp"
#include "core/mobile/dns_sd/dns_sd_operation.hpp"

namespace peakwell {
namespace {

std::string failureText(DNSServiceErrorType error) {
    return "DNS-SD registration failed (" + dnsSdErrorText(error) + ")";
}

// One advertisement. The API calls back with the raw pointer, only from
// inside the loop's processing of the reference, which ends before the
// object goes away. Events reach the handler on a later turn of the loop, so
// the handler may withdraw the advertisement freely.
//
// A name already taken is mostly renamed by the service itself, which then
// reports the name it chose; where it reports the conflict instead (Avahi's
// compatibility library, for a name taken on this computer) the registration
// is made again under the next alternative name.
class Registration : public std::enable_shared_from_this<Registration> {
public:
    using Event = ServiceAdvertiser::Event;

    Registration(MainLoop& loop, const DnsSdFunctions& functions, ServiceAdvertiser::Service service,
                 std::function<void(const Event&)> handler)
        : loop_(loop),
          functions_(functions),
          operation_(loop, functions),
          service_(std::move(service)),
          handler_(std::move(handler)) {}

    void begin() {
        for (;;) {
            DNSServiceRef ref = nullptr;
            // Every interface, the default domain, this computer's host name and no TXT record.
            const DNSServiceErrorType error =
                functions_.registerService(&ref, 0, 0, service_.name.c_str(), service_.type.c_str(), nullptr, nullptr,
                                           networkOrderPort(service_.port), 0, nullptr, &Registration::replied, this);
            if (error == kDNSServiceErr_NameConflict && rename()) continue;
            if (error != kDNSServiceErr_NoError) {
                fail(error);
                return;
            }
            operation_.start(ref, [this](DNSServiceErrorType lost) { fail(lost); });
            return;
        }
    }

    void close() {
        closed_ = true;
        operation_.stop();
    }

private:
    // A few renames at most; each conflict found at once takes the next name.
    static constexpr int maxRenames = 100;

    static void DNSSD_API replied(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char* name,
                                  const char*, const char*, void* context) {
        auto* self = static_cast<Registration*>(context);
        if (self->closed_ || self->failed_) return;
        if (error == kDNSServiceErr_NoError) {
            self->deliver(Event{Event::Kind::registered, name != nullptr ? name : self->service_.name, {}});
        } else if (error == kDNSServiceErr_NameConflict && self->rename()) {
            // Register again on a later turn, outside the API's callback.
            self->loop_.post([weak = self->weak_from_this()] {
                auto registration = weak.lock();
                if (!registration || registration->closed_ || registration->failed_) return;
                registration->operation_.stop();
                registration->begin();
            });
        } else {
            self->fail(error);
        }
    }

    bool rename() {
        if (renames_ >= maxRenames) return false;
        ++renames_;
        service_.name = alternativeServiceName(service_.name);
        return true;
    }

    void fail(DNSServiceErrorType error) {
        if (failed_) return;
        failed_ = true;
        deliver(Event{Event::Kind::failed, {}, failureText(error)});
    }

    void deliver(Event event) {
        loop_.post([weak = weak_from_this(), event = std::move(event)] {
            auto self = weak.lock();
            if (!self || self->closed_) return;
            // A failed registration is of no further use; end it here, outside the API's callbacks.
            if (event.kind == Event::Kind::failed) self->close();
            auto handler = self->handler_;
            if (handler) handler(event);
        });
    }

    MainLoop& loop_;
    DnsSdFunctions functions_;
    DnsSdOperation operation_;
    ServiceAdvertiser::Service service_;
    std::function<void(const Event&)> handler_;
    int renames_ = 0;
    bool closed_ = false;
    bool failed_ = false;
};

}  // namespace

Cancellable DnsSdServiceAdvertiser::advertise(const Service& service, std::function<void(const Event&)> handler) {
    auto registration = std::make_shared<Registration>(loop_, functions_, service, std::move(handler));
    registration->begin();
    return Cancellable([registration] { registration->close(); });
}

}  // namespace peakwell
