/*
 * Takes the program from its command line to the event loop. The help, URL, version and
 * start-at-login actions print their result and return before a QApplication exists. A normal run
 * prepares the desktop, creates the QApplication, claims the single-instance role and only then
 * builds and launches the program. The exit status is 2 for bad options and 1 when there is no URL
 * to print or the claim fails; start-at-login and the event loop supply their own.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/platform/running_executable.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/termination_signals.hpp"
#include "core/platform/user_config_folder.hpp"
#include "core/shell/launch_options.hpp"
#include "core/shell/start_at_login_command.hpp"
#include "core/web/web_viewer_address.hpp"
#include "ui/app/themed_window_icon.hpp"
#include "ui/accessibility/accessible_interfaces.hpp"
#include "ui/app/peakwell_application.hpp"
#include "ui/app/single_instance.hpp"
#include "ui/platform/desktop_startup.hpp"

int main(int argc, char* argv[]) {
    // Before any thread starts, so every thread leaves them to the main loop.
    peakwell::TerminationSignals::block();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = peakwell::parseLaunchOptions(arguments);
    if (!parsed.options) {
        // Status 2 sets a command line that could not be parsed apart from the failures below that
        // return 1.
        std::fprintf(stderr, "peakwell: %s\n", parsed.error.c_str());
        return 2;
    }
    switch (parsed.options->action) {
        case peakwell::LaunchOptions::Action::help: {
            const peakwell::SettingsStore settings(peakwell::SettingsStore::standardLocation());
            // The usage text takes the viewer's URLs, so even help has to read the stored settings
            // first.
            const auto urls = peakwell::WebViewerAddress::urlsWhenSharing(settings, ::getuid());
            std::fputs(peakwell::launchUsageText(urls).c_str(), stdout);
            return 0;
        }
        case peakwell::LaunchOptions::Action::printUrl: {
            const peakwell::SettingsStore settings(peakwell::SettingsStore::standardLocation());
            const auto urls = peakwell::WebViewerAddress::urlsWhenSharing(settings, ::getuid());
            if (urls.empty()) {
                // The hint goes to stderr and the URLs to stdout, so a script that reads the
                // output gets URLs or nothing.
                std::fputs(
                    "peakwell: sharing is off; switch on \"Share Meters with Mobile\" in the tray menu to see "
                    "the meters in a browser\n",
                    stderr);
                return 1;
            }
            for (const auto& url : urls) std::printf("%s\n", url.c_str());
            return 0;
        }
        case peakwell::LaunchOptions::Action::version: std::printf("peakwell %s\n", PEAKWELL_VERSION); return 0;
        case peakwell::LaunchOptions::Action::startAtLogin: {
            const auto outcome = peakwell::runStartAtLogin(parsed.options->startAtLogin, peakwell::userConfigFolder(),
                                                           peakwell::runningExecutable());
            std::fputs(outcome.output.c_str(), stdout);
            std::fputs(outcome.error.c_str(), stderr);
            return outcome.exitStatus;
        }
        case peakwell::LaunchOptions::Action::run: break;
    }

    // Has to come before the QApplication below, whose constructor picks the platform plugin and
    // connects to the desktop. A notice is only printed; the launch goes on.
    if (const std::string notice = peakwell::ui::prepareDesktopForQt(); !notice.empty()) {
        std::fprintf(stderr, "peakwell: %s\n", notice.c_str());
    }

    QApplication application(argc, argv);
    // After the application object: Qt asks the factory installed last first.
    peakwell::ui::installAccessibleInterfaces();
    QApplication::setApplicationName(QStringLiteral("Peakwell"));
    QApplication::setApplicationVersion(QStringLiteral(PEAKWELL_VERSION));
    // The launcher entry's name; on X11 the windows' WM_CLASS is
    // "peakwell", "Peakwell" (the executable and the application name),
    // which the entry's StartupWMClass names.
    QApplication::setDesktopFileName(QStringLiteral("peakwell"));
    QApplication::setWindowIcon(peakwell::ui::themedWindowIcon());
    // A tray utility: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything binds the receive port: a second launch only brings
    // the running program's window forward.
    peakwell::ui::SingleInstance instance(peakwell::ui::SingleInstance::runtimeFolder());
    switch (instance.claim()) {
        case peakwell::ui::SingleInstance::Role::handedOver: return 0;
        case peakwell::ui::SingleInstance::Role::failed:
            std::fputs("peakwell: Peakwell is already running but does not answer\n", stderr);
            return 1;
        case peakwell::ui::SingleInstance::Role::primary: break;
    }

    peakwell::ui::PeakwellApplication program(*parsed.options);
    // The callback holds a reference to program, which is destroyed before instance because it is
    // declared later, so it must not be called once main is returning. It is set before launch and
    // the event loop, so it is in place when events start to be handled.
    instance.reopenRequested = [&program] { program.delegate().showWindow(); };
    program.launch();
    return QApplication::exec();
}
