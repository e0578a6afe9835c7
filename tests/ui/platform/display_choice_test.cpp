// How the program reaches a display: the choice for what the environment
// names, and the real program started where no display answers.
#include "qt/platform/display_choice.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "core/platform/settings_store.hpp"
#include "support/child_process.hpp"
#include "support/loopback_udp_socket.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell::ui {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

constexpr const char* withoutWindows = "; running without windows, still receiving OSC";

struct ChoiceCase {
    const char* name;
    std::optional<DisplayProbe> x11;
    std::optional<DisplayProbe> wayland;
    std::optional<std::string> qtPlatform;
    std::string notice;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class DisplayChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoiceTable, ADisplayThatAnswersOrNoneAtAll) {
    const ChoiceCase& c = GetParam();
    const DisplayChoice choice = chooseDisplay(c.x11, c.wayland);
    EXPECT_EQ(choice.qtPlatform, c.qtPlatform);
    EXPECT_EQ(choice.notice, c.notice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChoiceTable,
    ::testing::Values(
        ChoiceCase{"X11Answers", DisplayProbe{":0", true}, std::nullopt, std::nullopt, ""},
        ChoiceCase{"WaylandAnswers", std::nullopt, DisplayProbe{"wayland-0", true}, std::nullopt, ""},
        ChoiceCase{"BothAnswer", DisplayProbe{":0", true}, DisplayProbe{"wayland-0", true}, std::nullopt, ""},
        // A display that does not answer is never left for Qt to pick.
        ChoiceCase{"OnlyX11Answers", DisplayProbe{":0", true}, DisplayProbe{"wayland-0", false}, "xcb", ""},
        ChoiceCase{"OnlyWaylandAnswers", DisplayProbe{":0", false}, DisplayProbe{"wayland-0", true}, "wayland", ""},
        ChoiceCase{"NothingSet", std::nullopt, std::nullopt, "offscreen",
                   std::string("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)") + withoutWindows},
        ChoiceCase{"X11Silent", DisplayProbe{"localhost:10.0", false}, std::nullopt, "offscreen",
                   std::string("cannot open the display DISPLAY=localhost:10.0") + withoutWindows},
        ChoiceCase{"WaylandSilent", std::nullopt, DisplayProbe{"wayland-1", false}, "offscreen",
                   std::string("cannot open the display WAYLAND_DISPLAY=wayland-1") + withoutWindows},
        ChoiceCase{"BothSilent", DisplayProbe{":5", false}, DisplayProbe{"wayland-1", false}, "offscreen",
                   std::string("cannot open the display DISPLAY=:5 or WAYLAND_DISPLAY=wayland-1") + withoutWindows}),
    [](const auto& info) { return std::string(info.param.name); });

// A TCP port on loopback that is bound but never listens: an X display
// there ("127.0.0.1:N" is port 6000 + N) refuses every connection, like the
// forwarded display of an SSH session that has gone.
class SilentTcpPort {
public:
    SilentTcpPort() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentTcpPort() {
        if (socket_ >= 0) ::close(socket_);
    }
    SilentTcpPort(const SilentTcpPort&) = delete;
    SilentTcpPort& operator=(const SilentTcpPort&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

struct SessionCase {
    const char* name;
    // What the environment names besides the test's own folders.
    std::vector<std::string> environment;
    // The line the program writes first, with "@" for the silent display.
    std::string notice;
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

// The built program, started in a session whose display does not answer
// (or that has none): it says so in one line, keeps its OSC socket at work,
// and ends cleanly when asked to.
class ProgramWithoutADisplay : public ::testing::TestWithParam<SessionCase> {};

TEST_P(ProgramWithoutADisplay, SaysSoAndKeepsReceiving) {
    const SessionCase& c = GetParam();
    SilentTcpPort silent;
    ASSERT_GE(silent.port(), 6000) << "no loopback TCP port for a silent display";
    const std::string silentDisplay = "127.0.0.1:" + std::to_string(silent.port() - 6000);

    testing::TemporaryFolder folder;
    const auto runtime = folder.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const std::uint16_t listenPort = testing::freeUdpPort();
    std::uint16_t mixerPort = listenPort;
    while (mixerPort == listenPort) mixerPort = testing::freeUdpPort();
    {
        std::filesystem::create_directories(folder.path() / "config/peakwell");
        SettingsStore store(folder.path() / "config/peakwell/defaults.json");
        store.setObject("totalMixListenPort", std::to_string(listenPort));
        store.setObject("totalMixSendPort", std::to_string(mixerPort));
        store.setObject("totalMixHost", std::string("127.0.0.1"));
    }

    ChildProcess::Options options{
        .environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                        "XDG_CONFIG_HOME=" + (folder.path() / "config").string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "no-bus").string()},
        .errorsToOutput = true};
    for (std::string entry : c.environment) {
        if (const auto at = entry.find('@'); at != std::string::npos) entry.replace(at, 1, silentDisplay);
        options.environment.push_back(entry);
    }
    std::string notice = c.notice;
    if (const auto at = notice.find('@'); at != std::string::npos) notice.replace(at, 1, silentDisplay);

    ChildProcess program(testing::builtExecutable("peakwell"), {}, options);
    const auto line = program.readLine(10s);
    ASSERT_TRUE(line) << "the program said nothing";
    EXPECT_EQ(*line, "peakwell: " + notice + withoutWindows);

    // Its OSC socket is open on the receive port, and its main loop runs:
    // from that port it asks the stand-in mixer for the fader values it lacks.
    ChildProcess mixer(
        testing::builtExecutable("peakwell-sim"),
        {"--port", std::to_string(listenPort), "--incoming-port", std::to_string(mixerPort), "--verbose"});
    bool asked = false;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !asked && std::chrono::steady_clock::now() < deadline;) {
        const auto said = mixer.readLine(1s);
        asked = said && said->rfind("peakwell-sim: from 127.0.0.1:" + std::to_string(listenPort) + ": ", 0) == 0;
    }
    EXPECT_TRUE(asked) << "the program asked the mixer for nothing";
    EXPECT_TRUE(program.running());

    const auto status = program.stop();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "ended with status " << *status << (WIFSIGNALED(*status) ? " (a signal)" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramWithoutADisplay,
    ::testing::Values(SessionCase{"NoDisplaySet", {}, "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
                      SessionCase{"ForwardedDisplayGone", {"DISPLAY=@"}, "cannot open the display DISPLAY=@"},
                      SessionCase{"NoCompositorOnTheWaylandSocket",
                                  {"WAYLAND_DISPLAY=peakwell-no-compositor"},
                                  "cannot open the display WAYLAND_DISPLAY=peakwell-no-compositor"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace peakwell::ui
