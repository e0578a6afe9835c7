/*
 * Answers each request to advertise or to find hosts with a failure text that carries the stored
 * reason.
 */
#include "core/mobile/unavailable_service_discovery.hpp"

namespace peakwell {

Cancellable UnavailableServiceAdvertiser::advertise(const Service&, std::function<void(const Event&)> handler) {
    // The caller holds the Cancellable before the handler can run. The text is built now, so the
    // task does not need this object later.
    return loop_.runAfter(0, [handler = std::move(handler), error = "DNS-SD registration failed (" + reason_ + ")"] {
        if (handler) handler(Event{Event::Kind::failed, {}, error});
    });
}

Cancellable UnavailableServiceBrowser::find(const std::string&, const std::optional<std::string>&,
                                            std::function<void(const Result&)> handler) {
    return loop_.runAfter(0, [handler = std::move(handler), error = "cannot look for hosts (" + reason_ + ")"] {
        if (handler) handler(Result(error));
    });
}

}  // namespace peakwell
