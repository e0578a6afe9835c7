#pragma once

// Shared values of the menu tests: a model on an in-memory store, a receive
// listener without a socket, readable pages in failure messages.

#include <memory>
#include <ostream>
#include <string>

#include "core/meters/meter_model.hpp"
#include "core/osc/osc_receive_listener.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/viewer_menu_navigation.hpp"

namespace peakwell {

inline void PrintTo(const ViewerMenuNavigation::Detail& page, std::ostream* out) {
    switch (page.kind()) {
        case ViewerMenuNavigation::Detail::Kind::select:
            *out << "select(" << channel_group::rawValue(*page.group()) << ")";
            break;
        case ViewerMenuNavigation::Detail::Kind::visibility: *out << "visibility"; break;
        case ViewerMenuNavigation::Detail::Kind::opacity: *out << "opacity"; break;
    }
}

namespace shell_test {

// A meter model on the test's store with fixed text widths.
inline std::unique_ptr<MeterModel> makeModel(SettingsStore& defaults) {
    return std::make_unique<MeterModel>(defaults, MeterTextWidths{33, 4.7, 9.1});
}

// A receive listener that never opens a socket.
class SilentListener final : public OSCReceiveListener {
public:
    void start(std::uint16_t, std::string, OSCUDPListener::DatagramHandler, OSCUDPListener::StateHandler) override {}
    void stop() override {}
    void requestFaderSnapshot(const OSCFaderRequest&, std::uint16_t) override {}
};

}  // namespace shell_test
}  // namespace peakwell
