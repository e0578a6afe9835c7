#include "service_browser.hpp"

namespace peakwell {

// No DNS-SD browser on this system yet: looking fails at once with the way
// round it, naming the host.
struct ServiceBrowser::State {
    MainLoop& loop;
    Handler handler;
};

ServiceBrowser::ServiceBrowser(MainLoop& loop, std::string, std::optional<std::string>, Handler handler)
    : state_(std::make_shared<State>(State{loop, std::move(handler)})) {}

ServiceBrowser::~ServiceBrowser() = default;

void ServiceBrowser::start() {
    state_->loop.post([weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (!state || !state->handler) return;
        state->handler(std::string("this system cannot look for hosts on the local network; give one as HOST:PORT"));
    });
}

}  // namespace peakwell
