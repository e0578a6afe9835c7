#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mobile/service_advertiser.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// An advertiser a test answers for: it records each advertise() (the service,
// when, whether it was withdrawn) and reports what the test tells it to, to
// the latest advertisement.
class ScriptedAdvertiser final : public ServiceAdvertiser {
public:
    explicit ScriptedAdvertiser(const MainLoop& loop) : loop_(loop) {}

    struct Request {
        Service service;
        std::function<void(const Event&)> handler;
        double at = 0;
        bool withdrawn = false;
    };

    Cancellable advertise(const Service& service, std::function<void(const Event&)> handler) override {
        auto request = std::make_shared<Request>(Request{service, std::move(handler), loop_.now()});
        requests.push_back(request);
        return Cancellable([request] { request->withdrawn = true; });
    }

    // `text` is the name registered, or the reason for the others.
    void answer(Event::Kind kind, const std::string& text) {
        ASSERT_FALSE(requests.empty());
        const auto& request = *requests.back();
        ASSERT_FALSE(request.withdrawn);
        request.handler(
            Event{kind, kind == Event::Kind::registered ? text : "", kind == Event::Kind::registered ? "" : text});
    }

    std::vector<std::shared_ptr<Request>> requests;

private:
    const MainLoop& loop_;
};

}  // namespace peakwell
