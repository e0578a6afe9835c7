// Opens the connection window over a settings file, for the window's tests:
//
//   peakwell_connection_window_host SETTINGS-FILE help|settings [SAMPLES]
//
// shows the help page or the settings page (with SAMPLES as the OSC
// message samples the receiver would have seen) and runs the message loop the
// way the program does (the window's keyboard navigation first) until the
// window is hidden, then exits 0. It says on standard output the window's
// title whenever it changes ("title: ..."), each apply ("applied: PORT")
// and the page's content size as the core gives it ("content: WxH").
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/connection/connection_settings_controller.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/windows/windows_text.hpp"
#include "win32/settings/connection_settings_environment.hpp"
#include "win32/settings/win32_connection_settings_window.hpp"

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    using peakwell::ConnectionSettingsController;
    if (argc < 3 || argc > 4 || (std::string_view(argv[2]) != "help" && std::string_view(argv[2]) != "settings")) {
        std::fputs("usage: peakwell_connection_window_host SETTINGS-FILE help|settings [SAMPLES]\n", stderr);
        return 2;
    }
    peakwell::SettingsStore store{std::filesystem::path(argv[1])};
    auto environment = peakwell::win32::connectionSettingsEnvironment();
    peakwell::win32::Win32ConnectionSettingsWindow* window = nullptr;
    environment.makeWindow = [&window](ConnectionSettingsController& controller) {
        auto made = std::make_unique<peakwell::win32::Win32ConnectionSettingsWindow>(controller);
        window = made.get();
        return std::unique_ptr<peakwell::ConnectionSettingsWindow>(std::move(made));
    };
    ConnectionSettingsController controller(
        store,
        [](const peakwell::ConnectionPreferences& preferences) {
            say("applied: " + std::to_string(preferences.listenPort.value_or(0)));
        },
        std::move(environment));
    if (argc == 4) controller.updateDiagnostics(argv[3]);
    if (std::string_view(argv[2]) == "help") {
        controller.showHelp();
    } else {
        controller.showSettings();
    }

    // The size the core gives the page, for the test to measure the window against.
    const peakwell::Size content = ConnectionSettingsController::contentSize(controller.page().get());
    say("content: " + std::to_string(std::lround(content.width)) + "x" + std::to_string(std::lround(content.height)));
    if (!window || !window->handle()) {
        say("no window: " + std::to_string(::GetLastError()));
        return 1;
    }
    std::wstring title;
    MSG message{};
    while (controller.isWindowVisible() && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!peakwell::win32::Win32ConnectionSettingsWindow::handlesDialogMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        wchar_t shown[256] = {};
        ::GetWindowTextW(window->handle(), shown, 256);
        if (title != shown) {
            title = shown;
            say("title: " + peakwell::windows_text::utf8(title));
        }
    }
    if (controller.isWindowVisible()) {
        say("the message loop ended with the window shown");
        return 1;
    }
    say("hidden");
    return 0;
}
