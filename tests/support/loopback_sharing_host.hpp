#pragma once

// A sharing host on a real transport over loopback, for the tests of its
// transports: the test's loop and settings, the frame it shares (which a
// test changes at will) and the lines it logs (none is expected).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mobile/mobile_meter_host.hpp"
#include "core/mobile/mobile_meter_transport.hpp"
#include "core/mobile_frame/mobile_meter_frame.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/platform/settings_store.hpp"

namespace peakwell::testing {

// A frame of 24 inputs and 24 outputs at fixed levels, told apart by its
// device name (`padding` letters after it make its line longer).
inline MobileMeterFrame sharedFrameNamed(const std::string& name, std::size_t padding = 0) {
    std::vector<MobileMeterChannel> channels;
    for (int number = 1; number <= 24; ++number) channels.push_back(MobileMeterChannel{number, -30.5, -12.25, -3.5});
    const std::string deviceName = padding > 0 ? name + " " + std::string(padding, 'p') : name;
    return MobileMeterFrame(
        {MobileMeterGroup{MobileMeterKind::input, channels}, MobileMeterGroup{MobileMeterKind::output, channels}},
        deviceName);
}

// A frame line up to its stream time, which is all a heartbeat changes.
inline std::string withoutStreamTime(const std::string& line) { return line.substr(0, line.find(",\"streamTime\":")); }

class LoopbackSharingHostTest : public ::testing::Test {
protected:
    // Switches sharing on over `transport` and notes the port it listens on.
    void startHost(std::shared_ptr<MobileMeterTransport> transport) {
        host = MobileMeterHost::create(
            loop, settings, std::move(transport), [this] { return frame; }, {},
            [this](const std::string& line) { logLines.push_back(line); });
        host->toggle();
        ASSERT_TRUE(host->listeningPort());
        port = *host->listeningPort();
    }

    // Generous for a loaded machine: the assertions about timing use the
    // host's stream times or narrow windows on the loop's clock instead.
    static constexpr double patience = 10.0;

    bool waitFor(const std::function<bool()>& condition, double seconds = patience) {
        return loop.runUntil(condition, seconds);
    }

    void TearDown() override { EXPECT_TRUE(logLines.empty()) << logLines.front(); }

    PollMainLoop loop;
    SettingsStore settings;
    MobileMeterFrame frame = sharedFrameNamed("steady");
    std::shared_ptr<MobileMeterHost> host;
    std::uint16_t port = 0;
    std::vector<std::string> logLines;
};

}  // namespace peakwell::testing
