/*
 * Tries a connection to each display the environment names and turns the answers into a Qt
 * platform name and a notice. chooseDisplay decides from the probes alone, while
 * chooseDisplayForQt reads the variables, runs the probes and writes QT_QPA_PLATFORM. An absent
 * probe means an unset or empty variable, which is kept apart from a named display that does not
 * answer.
 */
#include "qt/platform/display_choice.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace peakwell::ui {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Whether an X server at `name` takes the program in (connection and
// authorisation, as Qt's own connection needs them).
bool x11Answers(const std::string& name) {
    // xcb_connect never returns null, so a failure shows only in the error check, and even a
    // failed connection must be disconnected to free it.
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// Whether a Wayland compositor listens on the socket `name` names: an
// absolute path, or a name in XDG_RUNTIME_DIR.
bool waylandAnswers(const std::string& name) {
    std::string path = name;
    // probe passes on only non-empty values, so front() has a character to read.
    if (path.front() != '/') {
        const auto runtime = variable("XDG_RUNTIME_DIR");
        if (!runtime) return false;
        path = *runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, because the copy below takes the terminating zero along: a
    // 108-byte sun_path holds at most 107 characters.
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const bool answers = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket);
    return answers;
}

std::optional<DisplayProbe> probe(const char* name, bool (*answers)(const std::string&)) {
    const auto value = variable(name);
    if (!value) return std::nullopt;
    return DisplayProbe{*value, answers(*value)};
}

constexpr const char* withoutWindows = "; running without windows, still receiving OSC";

}  // namespace

DisplayChoice chooseDisplay(const std::optional<DisplayProbe>& x11, const std::optional<DisplayProbe>& wayland) {
    const bool x11Answers = x11 && x11->answers;
    const bool waylandAnswers = wayland && wayland->answers;
    if (x11Answers && waylandAnswers) return {};
    // With WAYLAND_DISPLAY set as well, Qt is held to xcb so that it cannot pick the display that
    // failed; with DISPLAY alone its own choice stands.
    if (x11Answers) return {wayland ? std::optional<std::string>("xcb") : std::nullopt, {}};
    if (waylandAnswers) return {x11 ? std::optional<std::string>("wayland") : std::nullopt, {}};

    if (!x11 && !wayland) {
        return {"offscreen",
                std::string("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)") + withoutWindows};
    }
    std::string named;
    if (x11) named = "DISPLAY=" + x11->name;
    // With :0 and wayland-0 both failing, this reads "DISPLAY=:0 or WAYLAND_DISPLAY=wayland-0".
    if (wayland) named += (named.empty() ? "" : " or ") + ("WAYLAND_DISPLAY=" + wayland->name);
    return {"offscreen", "cannot open the display " + named + withoutWindows};
}

std::string chooseDisplayForQt() {
    // The user's choice of platform stands.
    if (variable("QT_QPA_PLATFORM")) return {};
    const DisplayChoice choice =
        chooseDisplay(probe("DISPLAY", &x11Answers), probe("WAYLAND_DISPLAY", &waylandAnswers));
    if (choice.qtPlatform) setenv("QT_QPA_PLATFORM", choice.qtPlatform->c_str(), 1);
    return choice.notice;
}

}  // namespace peakwell::ui
