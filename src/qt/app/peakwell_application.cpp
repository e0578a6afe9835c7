#include "qt/app/peakwell_application.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

#include "core/connection/connection_settings_controller.hpp"
#include "core/meters/meter_text_widths.hpp"
#include "qt/panel/meter_panel_widget.hpp"
#include "qt/popover/viewer_context_menu_popover.hpp"
#include "qt/settings/connection_settings_environment.hpp"
#include "qt/tray/tray_item.hpp"
#include "qt/window/meter_window_widget.hpp"
#include "qt/window/screen_coordinates.hpp"

namespace peakwell::ui {
namespace {

// Ends the event loop. Not quit(): that asks every window to close first,
// and the meter window only hides, so the request would be refused.
void endProgram() { QCoreApplication::exit(0); }

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

PeakwellApplication::PeakwellApplication(const LaunchOptions& options)
    : options_(options), defaults_(SettingsStore::standardLocation()), fonts_(logicalDpi()) {
    const QtTextMetrics metrics(fonts_);
    ApplicationDelegate::Services services;
    services.settingsEnvironment = connectionSettingsEnvironment();
    delegate_ = ApplicationDelegate::create(loop_, defaults_, MeterTextWidths::measure(metrics), std::move(services));
}

PeakwellApplication::~PeakwellApplication() {
    if (demoMixer_) {
        demoMixer_->terminate();
        demoMixer_->waitForFinished(2000);
    }
    // The tray's controller observes the model: it goes first. The window's
    // rules go before the widget whose surface they use.
    delete trayItem_;
    trayItem_ = nullptr;
    delegate_->releaseWindow();
    window_.reset();
    windowWidget_.reset();
}

void PeakwellApplication::launch() {
    // The window at its initial content size, with the panel as its content.
    windowWidget_ = std::make_unique<MeterWindowWidget>();
    const Size initial = ApplicationDelegate::initialWindowSize;
    windowWidget_->resize(static_cast<int>(initial.width), static_cast<int>(initial.height));
    panel_ = new MeterPanelWidget(delegate_->model(), *delegate_->feed(), fonts_);
    window_ = std::make_unique<MeterWindow>(windowWidget_->surface(), defaults_);
    windowWidget_->attach(*window_, *panel_);
    window_->terminateApplication = [] { endProgram(); };
    windowWidget_->winId();  // the native window exists from here on, so its screen is known

    // A right click (or Meta-click) opens the context popover at the pointer,
    // the context-menu key in the middle of the window.
    delegate_->showViewerContextMenu = [this](const WindowEvent& event) {
        const QPoint at(qRound(event.locationInWindow.x), qRound(windowWidget_->height() - event.locationInWindow.y));
        auto* popover = ViewerContextMenuPopover::open(delegate_->viewerContextMenu(), delegate_->model(), fonts_,
                                                       *windowWidget_, at);
        // Opened from the keyboard, the keyboard goes on from the page's row.
        if (event.type == WindowEvent::Type::contextMenuKey) popover->focusShownPageRow();
    };
    // Without a tray the popover offers the tray menu's rows itself.
    delegate_->isStatusItemShown = [this] { return trayItem_ && trayItem_->isShown(); };
    connect(windowWidget_.get(), &MeterWindowWidget::settingsRequested, this,
            [this] { delegate_->connectionSettings().showSettings(); });

    delegate_->launch(*window_, windowWidget_->surface(), [this] {
        trayItem_ = new TrayItem(loop_, delegate_->model(), delegate_->feed(), defaults_, fonts_,
                                 delegate_->menuBarCallbacks([] { endProgram(); }), this);
    });
    watchScreens();

    signals_ = std::make_unique<TerminationSignals>(loop_, [](int) { endProgram(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PeakwellApplication::aboutToQuit);
    if (options_.demo) startDemoMixer();
}

void PeakwellApplication::watchScreens() {
    auto changed = [this] {
        delegate_->screenParametersDidChange();
        if (trayItem_) trayItem_->screenParametersDidChange();
    };
    auto watchScreen = [this, changed](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [changed, watchScreen](QScreen* screen) {
        watchScreen(screen);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changed);
    if (QWindow* handle = windowWidget_->windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, [this] { window_->didChangeScreen(); });
    }
}

void PeakwellApplication::aboutToQuit() {
    delegate_->terminate();
    if (demoMixer_) {
        demoMixer_->terminate();
        demoMixer_->waitForFinished(2000);
    }
}

// The stand-in mixer beside this executable, sending to the receive port
// and taking requests on the mixer's incoming port, both from the stored
// connection. It only ever talks to this computer.
void PeakwellApplication::startDemoMixer() {
    const ConnectionPreferences preferences = ConnectionSettingsController::loadPreferences(defaults_);
    const QString simulator = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("peakwell-sim"));
    if (!preferences.listenPort) {
        std::fprintf(stderr, "peakwell: --demo needs a receive port in the connection settings\n");
        return;
    }
    if (preferences.totalMixHost.rfind("127.", 0) != 0) {
        std::fprintf(stderr,
                     "peakwell: --demo: the stand-in mixer sends from this computer, but the connection expects "
                     "TotalMix FX at %s; its meters will be refused\n",
                     preferences.totalMixHost.c_str());
    }
    QStringList arguments{QStringLiteral("--port"), QString::number(*preferences.listenPort)};
    for (const char* group : {"--inputs", "--playbacks", "--outputs"})
        arguments << QString::fromLatin1(group) << QStringLiteral("24");
    arguments << QStringLiteral("--incoming-port") << QString::number(preferences.sendPort.value_or(0));
    demoMixer_ = new QProcess(this);
    demoMixer_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demoMixer_->setStandardOutputFile(QProcess::nullDevice());
    demoMixer_->setChildProcessModifier([] {
        TerminationSignals::unblockInChild();
        // Should the program die without quitting (its display gone, a
        // crash), the stand-in mixer goes with it instead of sending on.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    demoMixer_->start(simulator, arguments);
    if (!demoMixer_->waitForStarted(3000)) {
        std::fprintf(stderr, "peakwell: --demo: could not start %s\n", qPrintable(simulator));
    }
}

}  // namespace peakwell::ui
