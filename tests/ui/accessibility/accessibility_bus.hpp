#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell::testing {

// The desktop's accessibility bus, of the test's own: a session bus
// (dbus-daemon with a configuration in the test's folder, no services to
// start on demand) and on it the accessibility bus launcher of at-spi2-core,
// which starts the accessibility bus, where the registry starts on demand.
// Each is stopped by its own process id when the object goes: the registry
// (found by its bus name), the launcher (which ends the accessibility bus),
// the session bus last.
class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Whether both buses answer.
    bool ready() const { return ready_; }

    // What a program needs to reach the buses, "NAME=value" entries (and
    // bare names of variables to drop, as ChildProcess takes them).
    std::vector<std::string> environment() const;
    // The same for the program under test, which also keeps Qt's
    // accessibility on whether or not a screen reader is running.
    std::vector<std::string> programEnvironment() const;

private:
    // The accessibility registry's process, as its bus knows it.
    std::optional<pid_t> registryProcess() const;
    static bool processAlive(pid_t pid);

    TemporaryFolder folder_;
    std::unique_ptr<ChildProcess> sessionBus_;
    std::unique_ptr<ChildProcess> launcher_;
    std::string address_;
    bool ready_ = false;
};

}  // namespace peakwell::testing
