#include "core/mobile/fallback_service_advertiser.hpp"

#include <string>
#include <utility>

namespace peakwell {
namespace {

// One advertisement: the preferred advertiser's token until it fails, then
// the fallback's. Events reach the handler on the advertisers' own later
// turns, so the handler may drop the whole advertisement from inside one.
class Advertisement : public std::enable_shared_from_this<Advertisement> {
public:
    using Event = ServiceAdvertiser::Event;

    Advertisement(std::shared_ptr<ServiceAdvertiser> fallback, ServiceAdvertiser::Service service,
                  std::function<void(const Event&)> handler)
        : fallback_(std::move(fallback)), service_(std::move(service)), handler_(std::move(handler)) {}

    void begin(ServiceAdvertiser& preferred) {
        current_ = preferred.advertise(service_, [weak = weak_from_this()](const Event& event) {
            if (auto self = weak.lock()) self->preferredReported(event);
        });
    }

    void close() {
        closed_ = true;
        current_.cancel();
    }

private:
    void preferredReported(const Event& event) {
        if (closed_) return;
        if (event.kind != Event::Kind::failed) {
            report(event);
            return;
        }
        // The failed advertisement has ended itself; its token only has to go.
        Cancellable ended = std::move(current_);
        preferredFailure_ = event.error;
        current_ = fallback_->advertise(service_, [weak = weak_from_this()](const Event& fallbackEvent) {
            if (auto self = weak.lock()) self->fallbackReported(fallbackEvent);
        });
    }

    void fallbackReported(Event event) {
        if (closed_) return;
        if (event.kind == Event::Kind::failed) event.error = preferredFailure_ + "; " + event.error;
        report(event);
    }

    void report(const Event& event) {
        auto handler = handler_;
        if (handler) handler(event);
    }

    std::shared_ptr<ServiceAdvertiser> fallback_;
    ServiceAdvertiser::Service service_;
    std::function<void(const Event&)> handler_;
    Cancellable current_;
    std::string preferredFailure_;
    bool closed_ = false;
};

}  // namespace

Cancellable FallbackServiceAdvertiser::advertise(const Service& service, std::function<void(const Event&)> handler) {
    auto advertisement = std::make_shared<Advertisement>(fallback_, service, std::move(handler));
    advertisement->begin(*preferred_);
    return Cancellable([advertisement] { advertisement->close(); });
}

}  // namespace peakwell
