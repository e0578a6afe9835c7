/*
 * Runs the program from the command line to the event loop. The arguments are parsed first, and an
 * action other than run does its work, prints its outcome and returns an exit status without
 * creating a QApplication. A normal start prepares the desktop, creates the application object,
 * claims the single-instance lock and only then builds the program, so a second launch ends before
 * it has a window or a port. SingleInstance carries requests from other launches to the running
 * program through the handlers set here.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/platform/local_socket_request.hpp"
#include "core/platform/running_executable.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/termination_signals.hpp"
#include "core/platform/user_config_folder.hpp"
#include "core/platform/user_number.hpp"
#include "core/shell/launch_options.hpp"
#include "core/shell/print_url_command.hpp"
#include "core/shell/share_command.hpp"
#include "core/shell/start_at_login_command.hpp"
#include "core/web/web_viewer_address.hpp"
#include "qt/app/themed_window_icon.hpp"
#include "qt/accessibility/accessible_interfaces.hpp"
#include "qt/app/peakwell_application.hpp"
#include "qt/app/single_instance.hpp"
#include "qt/platform/desktop_startup.hpp"
#include "qt/platform/startup_memory.hpp"

int main(int argc, char* argv[]) {
    peakwell::ui::keepLargeBlocksOutOfTheHeap();
    // Before any thread starts, so every thread leaves them to the main loop.
    peakwell::TerminationSignals::block();

    // Copied before QApplication exists, because its constructor removes the options Qt knows from
    // argv. The parser therefore sees the full command line, without the program's name.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = peakwell::parseLaunchOptions(arguments);
    // No options means the command line was refused: the reason goes to stderr, and status 2 sets
    // this apart from the 1 of a failed claim.
    if (!parsed.options) {
        std::fprintf(stderr, "peakwell: %s\n", parsed.error.c_str());
        return 2;
    }
    // Only run leaves this switch; the other actions return from it, so they also work where no
    // display is available.
    switch (parsed.options->action) {
        case peakwell::LaunchOptions::Action::help: {
            const peakwell::SettingsStore settings(peakwell::SettingsStore::standardLocation());
            // Taken from the stored settings alone; unlike printUrl, help does not ask a running
            // program.
            const auto urls = peakwell::WebViewerAddress::urlsWhenSharing(settings, peakwell::currentUserNumber());
            std::fputs(peakwell::launchUsageText(urls).c_str(), stdout);
            return 0;
        }
        case peakwell::LaunchOptions::Action::printUrl: {
            // A running program says where its page is now and what sharing
            // is doing; otherwise the stored choice says where it will be.
            const auto socket = peakwell::ui::SingleInstance::socketPath(peakwell::ui::SingleInstance::runtimeFolder());
            // Holds a value as soon as a running program answers, even with empty text. Without an
            // answer the stored settings below are used instead.
            const auto report = peakwell::requestOverLocalSocket(socket.toStdString(),
                                                                 peakwell::ui::SingleInstance::sharingRequest, 3.0);
            std::vector<std::string> stored;
            if (!report) {
                const peakwell::SettingsStore settings(peakwell::SettingsStore::standardLocation());
                stored = peakwell::WebViewerAddress::urlsWhenSharing(settings, peakwell::currentUserNumber());
            }
            const auto outcome = peakwell::runPrintUrl(report, stored);
            std::fputs(outcome.output.c_str(), stdout);
            std::fputs(outcome.error.c_str(), stderr);
            return outcome.exitStatus;
        }
        case peakwell::LaunchOptions::Action::share: {
            // Not const, unlike the stores above, as the share command receives it to change the
            // choice.
            peakwell::SettingsStore settings(peakwell::SettingsStore::standardLocation());
            const auto outcome = peakwell::runShareCommand(parsed.options->share, settings, [](bool on) {
                using peakwell::ui::SingleInstance;
                const auto socket = SingleInstance::socketPath(SingleInstance::runtimeFolder());
                const auto answer = peakwell::requestOverLocalSocket(
                    socket.toStdString(), on ? SingleInstance::shareOnRequest : SingleInstance::shareOffRequest, 3.0);
                // A missing answer compares unequal to any text, so this is true only when the
                // running program replied with exactly "ok\n".
                return answer == SingleInstance::takenAnswer;
            });
            std::fputs(outcome.output.c_str(), stdout);
            std::fputs(outcome.error.c_str(), stderr);
            return outcome.exitStatus;
        }
        case peakwell::LaunchOptions::Action::version: std::printf("peakwell %s\n", PEAKWELL_VERSION); return 0;
        case peakwell::LaunchOptions::Action::startAtLogin: {
            const auto item =
                peakwell::loginItemFor(peakwell::host_platform::current,
                                       {peakwell::userConfigFolder(), peakwell::userHomeFolder()}, PEAKWELL_APP_ID);
            const auto outcome =
                peakwell::runStartAtLogin(parsed.options->startAtLogin, item, peakwell::runningExecutable());
            std::fputs(outcome.output.c_str(), stdout);
            std::fputs(outcome.error.c_str(), stderr);
            return outcome.exitStatus;
        }
        case peakwell::LaunchOptions::Action::run: break;
    }

    // A notice is only printed; the start goes on whatever it says.
    if (const std::string notice = peakwell::ui::prepareDesktopForQt(); !notice.empty()) {
        std::fprintf(stderr, "peakwell: %s\n", notice.c_str());
    }

    // Declared before instance and program because locals are destroyed in reverse order: the
    // program's widgets go first, then the lock is released, and the application object they need
    // goes last.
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
    // Handing over counts as success, so a second launch returns 0 although it shows nothing
    // itself. The primary keeps the lock until main returns, since instance lives that long.
    switch (instance.claim()) {
        case peakwell::ui::SingleInstance::Role::handedOver: return 0;
        case peakwell::ui::SingleInstance::Role::failed:
            std::fputs("peakwell: Peakwell is already running but does not answer\n", stderr);
            return 1;
        case peakwell::ui::SingleInstance::Role::primary: break;
    }

    peakwell::ui::PeakwellApplication program(*parsed.options);
    // claim() has already set up the socket, but requests are served on the event loop, so the
    // handlers must be in place before exec(). They refer to program, which is destroyed before
    // instance, and must not be called after exec() returns.
    instance.reopenRequested = [&program] { program.delegate().showWindow(); };
    instance.sharingReport = [&program] {
        return peakwell::sharingReport(program.delegate().sharingStatus(), program.delegate().webViewerUrls());
    };
    instance.sharingRequested = [&program](bool on) { program.delegate().setSharing(on); };
    // Builds the window and the tray and then returns; from there on the event loop drives
    // everything.
    program.launch();
    peakwell::ui::releaseStartupMemoryLater();
    // Returns the code given to QCoreApplication::exit(), which is 0 when the program ends through
    // endProgram().
    return QApplication::exec();
}
