#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/geometry.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/display_screen.hpp"
#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"
#include "support/x_desktop.hpp"
#include "support/xvfb_display.hpp"

namespace peakwell::testing {

// One real run of the program for a test: an X server of its own, a
// settings folder of its own, the stand-in mixer sending fixed levels to a
// free port on 127.0.0.1, and the program itself, all stopped by their own
// process ids when the session ends (program first, X server last).
class MeterWindowSession {
public:
    // The device name the stand-in mixer announces.
    static constexpr const char* deviceName = "Test Device";
    // The screen in points; the X server has `scale` times as many pixels.
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;

    struct Setup {
        // Device pixels per point (QT_SCALE_FACTOR of the program).
        int scale = 1;
        // A system tray (trayer, an XEmbed tray) along the top right of the screen.
        bool tray = false;
        // The tray panel's colour ("0xRRGGBB"); empty: trayer's own.
        std::string trayColour{};
        // The test's own settings, written into the settings file before
        // the program starts (the connection to the stand-in mixer and the
        // first-launch flag are always written).
        std::function<void(SettingsStore&)> settings;
        // Further "NAME=value" entries for the program's environment.
        std::vector<std::string> environment{};
        // The stand-in mixer's levels move all the time instead of staying
        // at their fixed values.
        bool movingLevels = false;
    };

    explicit MeterWindowSession(Setup setup);
    ~MeterWindowSession();
    MeterWindowSession(const MeterWindowSession&) = delete;
    MeterWindowSession& operator=(const MeterWindowSession&) = delete;

    // Whether the X server and the stand-in mixer are up.
    bool ready() const;

    // Starts the program and waits until its meter window is on screen.
    // Answers false when it did not show one within 10 seconds. A session
    // may launch again after the program has ended.
    bool launch();
    ChildProcess& program() { return *program_; }
    bool programRunning() const { return program_ && program_->running(); }

    const XDesktop& desktop() const { return desktop_; }
    int scale() const { return setup_.scale; }
    // The screen as the window rules see it (points, origin bottom-left).
    DisplayScreen screen() const;

    // The meter window while it is shown.
    std::optional<XDesktop::WindowId> window() const;
    std::optional<XDesktop::Geometry> windowGeometry() const;
    // The shown window's frame as the window rules see it.
    std::optional<Rect> windowFrame() const;
    // A screen pixel for a point given in the window's frame coordinates
    // (points from its top-left corner, y down).
    std::pair<int, int> screenPixel(const XDesktop::Geometry& window, Point inWindow) const;

    // The pixels of a screen area; kept under the test's name in
    // $PEAKWELL_TEST_ARTIFACTS when that folder is set.
    QImage screenshot(const XDesktop::Geometry& area, const std::string& name) const;
    void keepImage(const QImage& image, const std::string& name) const;

    // Fills `store` with the settings the session started with.
    void fillSettings(SettingsStore& store) const;
    // The settings file as it is on disk now.
    SettingsStore savedSettings() const;
    std::filesystem::path settingsFile() const;

private:
    Setup setup_;
    TemporaryFolder folder_;
    XvfbDisplay display_;
    XDesktop desktop_;
    std::uint16_t listenPort_ = 0;
    std::uint16_t mixerPort_ = 0;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<ChildProcess> mixer_;
    std::unique_ptr<ChildProcess> program_;
};

}  // namespace peakwell::testing
