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
#include "core/platform/windows/windows_text.hpp"
#include "core/shell/launch_options.hpp"
#include "core/shell/share_command.hpp"
#include "core/shell/start_at_login_command.hpp"
#include "win32/app/peakwell_application.hpp"
#include "win32/app/single_instance.hpp"
#include "win32/paint/gdiplus_session.hpp"
#include "win32/platform/win32_main_loop.hpp"

#include <shellapi.h>

namespace {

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
        case LaunchOptions::Action::printUrl:
            std::fputs("peakwell: the meter page's address is shown in the tray menu's sharing row\n", stderr);
            return 1;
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
    instance.reopenRequested = [&program] {
        if (program) program->delegate().showWindow();
    };
    instance.sharingRequested = [&program](bool on) {
        if (program) program->delegate().setSharing(on);
    };
    // Windows may end the process as soon as this returns: what a quit saves
    // is on the disk before (the settings wait for their last write when
    // they go).
    instance.sessionEnding = [&program] {
        if (!program) return;
        program->terminate();
        program.reset();
        win32::Win32MainLoop::quit(0);
    };
    program->launch();
    const int exitCode = loop.run();
    if (program) program->terminate();
    return exitCode;
}
