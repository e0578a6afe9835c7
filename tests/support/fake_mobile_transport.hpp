/*
 * Stands in for the meter network without opening sockets. The host asks the transport for a
 * listener and sets its handlers; the test then calls `connect()` to hand the host a connection,
 * and the `deliver` methods to report states. Sends stay pending until the test completes them,
 * one at a time. Times come from the main loop that all the fakes refer to, so that loop must
 * outlive them.
 */
#pragma once

// A mobile meter network that a test drives by hand: listeners and
// connections record what the host does and deliver states and completions
// when told to.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mobile/mobile_meter_transport.hpp"
#include "core/mobile_frame/mobile_meter_frame.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell::testing {

using TransportKind = MobileMeterTransportState::Kind;

// A connection the test drives by hand: it records what the host does and
// delivers states and completions when told to.
class FakeConnection final : public MobileMeterConnection {
public:
    explicit FakeConnection(const MainLoop& loop) : loop(loop) {}

    struct Send {
        MobileMeterLine line;
        // Emptied once the send is completed; the rest of the record stays for the test to
        // examine.
        SendCompletion completion;
        double at = 0;
    };

    void setStateHandler(StateHandler handler) override { stateHandler = std::move(handler); }
    void start() override { started = true; }
    void send(MobileMeterLine line, SendCompletion completion) override {
        EXPECT_FALSE(inFlight()) << "a second send while one is in flight";
        sends.push_back({std::move(line), std::move(completion), loop.now()});
        // Holds the position of the pending send counted from 1, so the first send stores 1, and 0
        // means that none is pending.
        unfinished = sends.size();
    }
    void receiveOneByte(std::function<void()> completion) override { receive = std::move(completion); }
    void cancel() override {
        // A repeated cancel keeps the time of the first.
        if (!cancelled) cancelledAt = loop.now();
        cancelled = true;
    }
    std::string remoteEndpoint() const override { return "fake"; }

    void deliver(TransportKind kind, std::string error = {}) {
        // The host must have set its handler by now, as calling an empty `std::function` throws.
        stateHandler(MobileMeterTransportState{kind, std::move(error)});
    }
    void becomeReady() { deliver(TransportKind::ready); }
    bool inFlight() const { return !sends.empty() && unfinished == sends.size() && sends.back().completion; }
    // Completes the send in flight (success unless an error is given).
    void completeSend(std::optional<std::string> error = std::nullopt) {
        ASSERT_TRUE(inFlight());
        // The completion is moved out and the send marked as finished before the call, because the
        // host may send again from inside it. That nested send passes the in-flight check, and it
        // may move the elements of `sends` in memory.
        auto completion = std::exchange(sends.back().completion, nullptr);
        unfinished = 0;
        completion(std::move(error));
    }
    std::optional<MobileMeterFrame> frameOfSend(std::size_t index) const {
        const std::string& line = *sends.at(index).line;
        EXPECT_EQ(line.back(), '\n');
        // The decoder gets the line without its line feed. An index past the recorded sends throws
        // from `at()`.
        return MobileMeterFrame::decodeLine(std::string_view(line).substr(0, line.size() - 1));
    }

    const MainLoop& loop;
    StateHandler stateHandler;
    std::function<void()> receive;
    std::vector<Send> sends;
    std::size_t unfinished = 0;
    bool started = false;
    bool cancelled = false;
    double cancelledAt = 0;
};

class FakeListener final : public MobileMeterListener {
public:
    explicit FakeListener(const MainLoop& loop) : loop(loop) {}

    void setService(MobileMeterService value) override { service = std::move(value); }
    void setNewConnectionHandler(ConnectionHandler handler) override { connectionHandler = std::move(handler); }
    void setStateHandler(StateHandler handler) override { stateHandler = std::move(handler); }
    void setAdvertisementHandler(AdvertisementHandler handler) override { advertisementHandler = std::move(handler); }
    void start() override { started = true; }
    void cancel() override { cancelled = true; }
    std::optional<std::uint16_t> port() const override { return listeningPort; }

    void deliver(TransportKind kind, std::string error = {}) {
        stateHandler(MobileMeterTransportState{kind, std::move(error)});
    }
    void advertise(MobileMeterAdvertisement::Kind kind, std::string detail) {
        advertisementHandler(MobileMeterAdvertisement{kind, std::move(detail)});
    }
    // The host's handler runs before this returns, so a host that starts the connection at once
    // has already done so. The test and the host can share ownership of it.
    std::shared_ptr<FakeConnection> connect() {
        auto connection = std::make_shared<FakeConnection>(loop);
        connectionHandler(connection);
        return connection;
    }

    const MainLoop& loop;
    MobileMeterService service;
    ConnectionHandler connectionHandler;
    StateHandler stateHandler;
    AdvertisementHandler advertisementHandler;
    std::uint16_t listeningPort = 4242;
    bool started = false;
    bool cancelled = false;
};

class FakeTransport final : public MobileMeterTransport {
public:
    explicit FakeTransport(const MainLoop& loop) : loop_(loop) {}

    ListenerResult makeListener() override {
        // Noted before the failure check, so failed attempts count too and a test can measure the
        // time between retries.
        attempts.push_back(loop_.now());
        if (failCreation) return std::string("no sockets left");
        listeners.push_back(std::make_shared<FakeListener>(loop_));
        // The port is copied at creation; changing the transport's value later leaves existing
        // listeners as they are.
        listeners.back()->listeningPort = listeningPort;
        return std::shared_ptr<MobileMeterListener>(listeners.back());
    }

    bool failCreation = false;
    // The port its next listeners listen on.
    std::uint16_t listeningPort = 4242;
    std::vector<double> attempts;
    // Shared ownership lets a test still examine a listener after the host has dropped it.
    std::vector<std::shared_ptr<FakeListener>> listeners;

private:
    const MainLoop& loop_;
};

}  // namespace peakwell::testing
