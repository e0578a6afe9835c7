#include "accessibility_bus.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "support/command_output.hpp"
#include "support/loopback_udp_socket.hpp"

namespace peakwell::testing {
namespace {

// A session bus for this test alone: it listens in the test's folder and
// starts no services by itself, so every process on it is one the test
// started and stops.
std::string busConfiguration(const std::filesystem::path& socket) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
           socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

AccessibilityBus::AccessibilityBus() {
    const auto runtime = folder_.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const auto configuration = folder_.path() / "session-bus.conf";
    std::ofstream(configuration) << busConfiguration(folder_.path() / "session-bus");

    sessionBus_ = std::make_unique<ChildProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--config-file=" + configuration.string(), "--nofork", "--print-address=1"},
        ChildProcess::Options{.environment = {}, .discardErrors = true});
    const auto address = sessionBus_->readLine(std::chrono::seconds(10));
    if (!address || address->empty()) {
        ADD_FAILURE() << "the session bus did not start";
        return;
    }
    address_ = *address;

    launcher_ = std::make_unique<ChildProcess>(
        "/usr/libexec/at-spi-bus-launcher", std::vector<std::string>{"--launch-immediately"},
        ChildProcess::Options{.environment = environment(), .discardErrors = true});
    // The launcher answers on the session bus once the accessibility bus is up.
    ready_ = waitUntil(
        [this] {
            return runCommand("/usr/bin/dbus-send",
                              {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                               "org.a11y.Bus.GetAddress"},
                              ChildProcess::Options{.environment = environment(), .discardErrors = true},
                              std::chrono::seconds(2))
                .succeeded();
        },
        std::chrono::seconds(10));
    if (!ready_) ADD_FAILURE() << "the accessibility bus did not start";
}

AccessibilityBus::~AccessibilityBus() {
    // The registry was started by the accessibility bus and left it to run
    // on its own: found by its bus name, it is stopped by its process id.
    if (const auto registry = registryProcess()) {
        ::kill(*registry, SIGTERM);
        waitUntil([&] { return !processAlive(*registry); }, std::chrono::seconds(5));
    }
    if (launcher_) launcher_->stop();
    if (sessionBus_) sessionBus_->stop();
}

std::optional<pid_t> AccessibilityBus::registryProcess() const {
    if (!ready_) return std::nullopt;
    const CommandOutput address = runCommand(
        "/usr/bin/dbus-send",
        {"--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
        ChildProcess::Options{.environment = environment(), .discardErrors = true}, std::chrono::seconds(5));
    if (!address.succeeded() || address.lines.empty()) return std::nullopt;
    std::string bus = address.lines.front();
    bus.erase(0, bus.find_first_not_of(' '));
    const CommandOutput owner =
        runCommand("/usr/bin/dbus-send",
                   {"--bus=" + bus, "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.atspi.Registry"},
                   ChildProcess::Options{.environment = environment(), .discardErrors = true}, std::chrono::seconds(5));
    if (!owner.succeeded() || owner.lines.empty()) return std::nullopt;
    // "   uint32 12345"
    const std::string& line = owner.lines.front();
    const auto digits = line.find_last_of(' ');
    if (digits == std::string::npos) return std::nullopt;
    try {
        const long pid = std::stol(line.substr(digits + 1));
        if (pid > 1) return static_cast<pid_t>(pid);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool AccessibilityBus::processAlive(pid_t pid) {
    // A process that ended but was never waited for (its parent is gone)
    // lingers as a zombie: it counts as ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::vector<std::string> AccessibilityBus::environment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + (folder_.path() / "runtime").string(),
            // Found through the session bus, never through a display or an outside bus.
            "AT_SPI_BUS_ADDRESS", "DISPLAY", "NO_AT_BRIDGE"};
}

std::vector<std::string> AccessibilityBus::programEnvironment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "AT_SPI_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
            "QT_ACCESSIBILITY=1"};
}

}  // namespace peakwell::testing
