// peakwell.exe: the meter window and the program's wiring on Windows.
// First: see windows_api.hpp.
#include "win32/platform/windows_api.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/host_platform.hpp"
#include "core/platform/login_item.hpp"
#include "core/platform/running_executable.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/user_config_folder.hpp"
#include "core/platform/user_number.hpp"
#include "core/platform/windows/windows_text.hpp"
#include "core/shell/launch_options.hpp"
#include "core/shell/print_url_command.hpp"
#include "core/shell/share_command.hpp"
#include "core/shell/start_at_login_command.hpp"
#include "core/web/web_viewer_address.hpp"
#include "win32/app/peakwell_application.hpp"
#include "win32/app/single_instance.hpp"
#include "win32/menus/menu_owner.hpp"
#include "win32/menus/window_menu.hpp"
#include "win32/paint/gdiplus_session.hpp"
#include "win32/platform/win32_main_loop.hpp"
#include "win32/tray/tray_item.hpp"
#include "win32/window/screen_coordinates.hpp"

#include <shellapi.h>

namespace {

// The tray icon and the window's right-click menu, plugged into the program.
class ProgramMenus {
public:
    explicit ProgramMenus(peakwell::win32::PeakwellApplication& program)
        : program_(program), opacity_(program.delegate().model()) {
        using peakwell::win32::PeakwellApplication;
        using peakwell::win32::TrayItem;
        program.createStatusItem = [this] {
            auto& delegate = program_.delegate();
            tray_ = TrayItem::create(program_.loop(), delegate.model(), delegate.feed(), program_.defaults(),
                                     delegate.menuBarCallbacks(&PeakwellApplication::endProgram));
        };
        program.isStatusItemShown = [this] { return tray_ && tray_->isShown(); };
        program.screensChanged = [this] {
            if (tray_) tray_->controller()->screenParametersDidChange();
        };
        program.showViewerContextMenu = [this](const peakwell::WindowEvent& event) { showWindowMenu(event); };
    }
    // The tray's controller observes the model: it goes before the program.
    void release() { tray_.reset(); }

private:
    // The event's location is in window points from the bottom-left; the
    // menu takes points from the top-left and the screen pixel under them.
    void showWindowMenu(const peakwell::WindowEvent& event) {
        using namespace peakwell;
        const HWND window = program_.window().handle();
        const double scale = win32::ScreenCoordinates::of(window).scale();
        RECT client{};
        GetClientRect(window, &client);
        const Size size{client.right / scale, client.bottom / scale};
        const Point location{event.locationInWindow.x, size.height - event.locationInWindow.y};
        POINT screen{static_cast<LONG>(location.x * scale), static_cast<LONG>(location.y * scale)};
        ClientToScreen(window, &screen);
        win32::WindowMenu::show(program_.delegate().viewerContextMenu(), opacity_, windowMenuOwner_, location,
                                {0, 0, size.width, size.height}, screen);
    }

    peakwell::win32::PeakwellApplication& program_;
    peakwell::ViewerOpacityControl opacity_;
    peakwell::win32::MenuOwner windowMenuOwner_;
    std::unique_ptr<peakwell::win32::TrayItem> tray_;
};

std::vector<std::string> commandLineArguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(peakwell::windows_text::utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

// A program without a console of its own prints into the console it was
// started from, if any (its output may also be redirected already).
void attachParentConsole() {
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

int main() {
    using namespace peakwell;
    using win32::SingleInstance;
    const auto parsed = parseLaunchOptions(commandLineArguments());
    if (!parsed.options || parsed.options->action != LaunchOptions::Action::run) attachParentConsole();
    if (!parsed.options) {
        std::fprintf(stderr, "peakwell: %s\n", parsed.error.c_str());
        return 2;
    }
    switch (parsed.options->action) {
        case LaunchOptions::Action::help: std::fputs(launchUsageText().c_str(), stdout); return 0;
        case LaunchOptions::Action::version: std::printf("peakwell %s\n", PEAKWELL_VERSION); return 0;
        case LaunchOptions::Action::printUrl: {
            // A running program says where its page is now and what sharing
            // is doing; otherwise the stored choice says where it will be.
            const auto report = SingleInstance().ask(SingleInstance::Request::sharingReport);
            std::vector<std::string> stored;
            if (!report) {
                const SettingsStore settings(SettingsStore::standardLocation());
                stored = WebViewerAddress::urlsWhenSharing(settings, currentUserNumber());
            }
            const auto outcome = runPrintUrl(report, stored);
            std::fputs(outcome.output.c_str(), stdout);
            std::fputs(outcome.error.c_str(), stderr);
            return outcome.exitStatus;
        }
        case LaunchOptions::Action::share: {
            SettingsStore settings(SettingsStore::standardLocation());
            const auto outcome = runShareCommand(parsed.options->share, settings, [](bool on) {
                return SingleInstance().send(on ? SingleInstance::Request::shareOn : SingleInstance::Request::shareOff);
            });
            std::fputs(outcome.output.c_str(), stdout);
            std::fputs(outcome.error.c_str(), stderr);
            return outcome.exitStatus;
        }
        case LaunchOptions::Action::startAtLogin: {
            const auto item =
                loginItemFor(host_platform::current, {userConfigFolder(), userHomeFolder()}, PEAKWELL_APP_ID);
            const auto outcome = runStartAtLogin(parsed.options->startAtLogin, item, runningExecutable());
            std::fputs(outcome.output.c_str(), stdout);
            std::fputs(outcome.error.c_str(), stderr);
            return outcome.exitStatus;
        }
        case LaunchOptions::Action::run: break;
    }

    // Before anything binds the receive port: a second start only brings the
    // running program's window forward.
    SingleInstance instance;
    switch (instance.claim()) {
        case SingleInstance::Role::handedOver: return 0;
        case SingleInstance::Role::failed:
            std::fputs("peakwell: Peakwell is already running but does not answer\n", stderr);
            return 1;
        case SingleInstance::Role::primary: break;
    }

    const win32::GdiplusSession gdiplus;
    win32::Win32MainLoop loop;
    auto program = std::make_unique<win32::PeakwellApplication>(loop, *parsed.options);
    auto menus = std::make_unique<ProgramMenus>(*program);
    instance.reopenRequested = [&program] {
        if (program) program->delegate().showWindow();
    };
    instance.sharingReport = [&program] {
        return program ? sharingReport(program->delegate().sharingStatus(), program->delegate().webViewerUrls())
                       : std::string();
    };
    instance.sharingRequested = [&program](bool on) {
        if (program) program->delegate().setSharing(on);
    };
    // Windows may end the process as soon as this returns: what a quit saves
    // is on the disk before (the settings wait for their last write when
    // they go).
    instance.sessionEnding = [&program, &menus] {
        if (!program) return;
        program->terminate();
        menus->release();
        program.reset();
        win32::Win32MainLoop::quit(0);
    };
    program->launch();
    const int exitCode = loop.run();
    if (program) program->terminate();
    menus->release();
    return exitCode;
}
