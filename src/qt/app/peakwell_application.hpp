#pragma once

#include <QObject>
#include <memory>

#include "core/platform/settings_store.hpp"
#include "core/platform/termination_signals.hpp"
#include "core/shell/application_delegate.hpp"
#include "core/shell/launch_options.hpp"
#include "core/shell/meter_window.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/platform/qt_main_loop.hpp"

class QProcess;

namespace peakwell::ui {

class MeterPanelWidget;
class MeterWindowWidget;
class TrayItem;

// The running program: owns every long-lived part (settings store, main
// loop, fonts, the application delegate with model, feed and monitor, the
// meter window) and builds them in order. Widgets get references, never
// globals. Ends only through Quit, the quit shortcut, SIGTERM or SIGINT.
class PeakwellApplication final : public QObject {
    Q_OBJECT

public:
    // Needs the QApplication to exist.
    explicit PeakwellApplication(const LaunchOptions& options);
    ~PeakwellApplication() override;

    // Runs the start sequence; then the caller runs the event loop.
    void launch();

    ApplicationDelegate& delegate() { return *delegate_; }
    MeterWindowWidget& windowWidget() { return *windowWidget_; }
    TrayItem* trayItem() const { return trayItem_; }

private:
    void watchScreens();
    void startDemoMixer();
    void aboutToQuit();

    LaunchOptions options_;
    SettingsStore defaults_;
    QtMainLoop loop_;
    FontCatalog fonts_;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::unique_ptr<MeterWindowWidget> windowWidget_;
    std::unique_ptr<MeterWindow> window_;
    MeterPanelWidget* panel_ = nullptr;
    TrayItem* trayItem_ = nullptr;
    std::unique_ptr<TerminationSignals> signals_;
    QProcess* demoMixer_ = nullptr;
};

}  // namespace peakwell::ui
