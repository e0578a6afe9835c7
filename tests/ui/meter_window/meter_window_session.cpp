/*
 * Runs the real program in a private X server beside a simulated mixer, so that a test can look at
 * its actual window. The constructor sets up display, optional tray, ports, settings file and
 * mixer, in that order; launch() then starts the program on those settings and waits for its
 * window. The geometry queries build on window() and come back empty unless exactly one matching
 * window is shown. setup_.scale converts between X pixels and the program's points.
 */
#include "meter_window_session.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/loopback_udp_socket.hpp"

namespace peakwell::testing {
namespace {

// Qt variables of the surrounding shell that would change how the program
// looks or where it shows up; the session decides these itself.
const std::vector<std::string> clearedVariables = {"QT_QPA_PLATFORM",
                                                   "WAYLAND_DISPLAY",
                                                   "QT_SCALE_FACTOR",
                                                   "QT_SCREEN_SCALE_FACTORS",
                                                   "QT_ENABLE_HIGHDPI_SCALING",
                                                   "QT_AUTO_SCREEN_SCALE_FACTOR",
                                                   "QT_FONT_DPI",
                                                   "QT_STYLE_OVERRIDE"};

}  // namespace

// Members are initialised in the order the class declares them, so setup_ has to stay ahead of
// display_, and display_ ahead of desktop_. The display is sized in pixels: scale 2 gives 2560 by
// 1600 for 1280 by 800 points.
MeterWindowSession::MeterWindowSession(Setup setup)
    : setup_(std::move(setup)),
      display_(screenWidth * setup_.scale, screenHeight * setup_.scale),
      desktop_(display_.name()) {
    // Leaving early keeps mixer_ null, so ready() answers false and launch() starts nothing.
    if (!display_.ok()) return;
    // The X server puts the pointer in the middle of the screen, where the
    // window opens; in a corner it raises no hover effects or tooltips.
    desktop_.movePointer(0, 0);
    if (setup_.tray) {
        ChildProcess::Options options{.environment = {"DISPLAY=" + display_.name()}, .discardErrors = true};
        std::vector<std::string> arguments{"--edge",  "top",      "--align", "right",        "--widthtype",
                                           "request", "--height", "24",      "--transparent"};
        // The list so far ends in --transparent, and both branches add its value first, so nothing
        // may come between.
        if (setup_.trayColour.empty()) {
            arguments.emplace_back("false");
        } else {
            // A fully tinted "transparent" panel: the tint is its colour. Wider
            // than the icon, so that the panel shows beside it.
            arguments.insert(arguments.end(), {"true", "--alpha", "0", "--tint", setup_.trayColour, "--widthtype",
                                               "pixel", "--width", "60"});
        }
        tray_ = std::make_unique<ChildProcess>("/usr/bin/trayer", arguments, options);
    }
    // Two different ports: the program's receive port and the mixer's.
    listenPort_ = freeUdpPort();
    // The second lookup is repeated while it gives the first number again; a zero ends the loop.
    do {
        mixerPort_ = freeUdpPort();
    } while (mixerPort_ != 0 && mixerPort_ == listenPort_);
    {
        std::filesystem::create_directories(settingsFile().parent_path());
        SettingsStore store(settingsFile());
        fillSettings(store);
    }
    // The ports are crossed: the mixer sends to listenPort_, where the program receives, and
    // receives on mixerPort_, which fillSettings() stores as the program's send port.
    std::vector<std::string> mixerArguments{"--port",          std::to_string(listenPort_),
                                            "--incoming-port", std::to_string(mixerPort_),
                                            "--inputs",        "24",
                                            "--playbacks",     "24",
                                            "--outputs",       "24",
                                            "--stereo",        "none",
                                            "--device",        deviceName};
    if (!setup_.movingLevels) mixerArguments.emplace_back("--fixed-levels");
    mixer_ = std::make_unique<ChildProcess>(builtExecutable("peakwell-sim"), mixerArguments);
    // Its first line says it is taking requests.
    if (!mixer_->readLine(std::chrono::seconds(5))) ADD_FAILURE() << "the stand-in mixer did not start";
}

// Any of the three may be null after a failed display or without a launch. The members go
// afterwards in reverse order of declaration, so the display and then the settings folder outlast
// the processes.
MeterWindowSession::~MeterWindowSession() {
    if (program_) program_->stop();
    if (mixer_) mixer_->stop();
    if (tray_) tray_->stop();
}

bool MeterWindowSession::ready() const { return display_.ok() && mixer_ && mixer_->running(); }

std::filesystem::path MeterWindowSession::settingsFile() const {
    return folder_.path() / "config" / "peakwell" / "defaults.json";
}

// The test's own settings come last, so they can replace the values written here, the ports
// included.
void MeterWindowSession::fillSettings(SettingsStore& store) const {
    store.setBool("hasShownConnectionHelp", true);
    store.setObject("totalMixListenPort", std::to_string(listenPort_));
    store.setObject("totalMixSendPort", std::to_string(mixerPort_));
    store.setObject("totalMixHost", std::string("127.0.0.1"));
    if (setup_.settings) setup_.settings(store);
}

SettingsStore MeterWindowSession::savedSettings() const { return SettingsStore(settingsFile()); }

// The settings file is not written again here, so a second launch starts from whatever the first
// one left on disk.
bool MeterWindowSession::launch() {
    if (!ready()) return false;
    const auto runtime = folder_.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    ChildProcess::Options options{.environment = clearedVariables, .discardErrors = false};
    options.environment.push_back("DISPLAY=" + display_.name());
    options.environment.push_back("XDG_CONFIG_HOME=" + (folder_.path() / "config").string());
    options.environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    if (setup_.scale != 1) options.environment.push_back("QT_SCALE_FACTOR=" + std::to_string(setup_.scale));
    options.environment.insert(options.environment.end(), setup_.environment.begin(), setup_.environment.end());
    // The assignment below would destroy the old process only after the new one has started.
    // Stopping it first keeps two windows from being up together, which window() would report as
    // none.
    if (program_) program_->stop();
    program_ = std::make_unique<ChildProcess>(builtExecutable("peakwell"), std::vector<std::string>{}, options);
    if (waitUntil([this] { return window().has_value(); }, std::chrono::seconds(10))) return true;
    if (!program_->running()) {
        ADD_FAILURE() << "the program ended without showing its window";
    } else {
        ADD_FAILURE() << "the program shows " << desktop_.visibleWindows("^Peakwell$").size()
                      << " windows titled Peakwell instead of one meter window";
    }
    return false;
}

std::optional<XDesktop::WindowId> MeterWindowSession::window() const {
    // Qt's own helper windows are never mapped, so the one shown window
    // with the program's title is the meter window.
    const auto windows = desktop_.visibleWindows("^Peakwell$");
    // None and several are treated alike: a second window with the same title makes the geometry
    // queries empty too.
    if (windows.size() != 1) return std::nullopt;
    return windows.front();
}

std::optional<XDesktop::Geometry> MeterWindowSession::windowGeometry() const {
    const auto id = window();
    if (!id) return std::nullopt;
    return desktop_.geometry(*id);
}

DisplayScreen MeterWindowSession::screen() const {
    const Rect whole{0, 0, screenWidth, screenHeight};
    return {whole, whole};  // no desktop panels under a bare X server
}

// X counts pixels down from the top, the window rules count points up from the bottom. At scale 2
// a window with y 100 and height 600 ends at pixel 700, which is point 350 from the top, so its
// frame starts at y = 800 - 350 = 450.
std::optional<Rect> MeterWindowSession::windowFrame() const {
    const auto geometry = windowGeometry();
    if (!geometry) return std::nullopt;
    const double s = setup_.scale;
    return Rect{geometry->x / s, screenHeight - (geometry->y + geometry->height) / s, geometry->width / s,
                geometry->height / s};
}

// The window's position is already in pixels, so only the point is scaled. With the window at x
// 300 and scale 2, point 10.5 gives pixel 321.
std::pair<int, int> MeterWindowSession::screenPixel(const XDesktop::Geometry& window, Point inWindow) const {
    return {window.x + static_cast<int>(std::floor(inWindow.x * setup_.scale)),
            window.y + static_cast<int>(std::floor(inWindow.y * setup_.scale))};
}

// A failed capture marks the test as failed and gives a null image, which
// ReferenceCanvas::compare() then reports as a wrong size.
QImage MeterWindowSession::screenshot(const XDesktop::Geometry& area, const std::string& name) const {
    const auto file = folder_.path() / (name + ".png");
    if (!desktop_.screenshot(area, file)) {
        ADD_FAILURE() << "no screenshot of " << display_.name();
        return {};
    }
    QImage image(QString::fromStdString(file.string()));
    image = image.convertToFormat(QImage::Format_RGB32);
    keepImage(image, name);
    return image;
}

void MeterWindowSession::keepImage(const QImage& image, const std::string& name) const {
    const char* artifacts = std::getenv("PEAKWELL_TEST_ARTIFACTS");
    if (artifacts == nullptr || *artifacts == '\0') return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
    // Parameterised tests have slashes in their names, which would otherwise be taken for folders
    // in the path below.
    for (char& c : prefix) {
        if (c == '/') c = '_';
    }
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((std::filesystem::path(artifacts) / (prefix + "-" + name + ".png")).string()));
}

}  // namespace peakwell::testing
