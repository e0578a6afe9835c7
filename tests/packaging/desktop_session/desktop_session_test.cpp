#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <charconv>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "core/platform/settings_store.hpp"
#include "installed_tree.hpp"
#include "support/loopback_udp_socket.hpp"
#include "support/x_desktop.hpp"
#include "support/xvfb_display.hpp"

namespace peakwell::testing {
namespace {

namespace fs = std::filesystem;

// The installed program started on an X server of the test's own, the way
// a desktop session starts it: from a desktop entry's Exec line, with the
// data folders (and so the icon themes) the test chooses.
class DesktopSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.ok()) << tree.log();
        ASSERT_TRUE(display.ok());
        // Past the first-launch help, receiving on a free port of its own.
        fs::create_directories(config / "peakwell");
        SettingsStore settings(config / "peakwell/defaults.json");
        settings.setBool("hasShownConnectionHelp", true);
        settings.setObject("totalMixHost", std::string("127.0.0.1"));
        settings.setObject("totalMixListenPort", std::to_string(freeUdpPort()));
        ::chmod(runtime.c_str(), 0700);
    }

    ChildProcess::Options environment(const fs::path& dataFolder) const {
        return {.environment = {"DISPLAY=" + display.name(), "XDG_CONFIG_HOME=" + config.string(),
                                "XDG_RUNTIME_DIR=" + runtime.string(), "XDG_DATA_DIRS=" + dataFolder.string(),
                                "XDG_DATA_HOME=" + (dataFolder / "home").string(),
                                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "no-bus").string(),
                                "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_STYLE_OVERRIDE"}};
    }

    // Starts `program` and waits for its meter window.
    std::optional<XDesktop::WindowId> start(const std::string& program, const fs::path& dataFolder) {
        process = std::make_unique<ChildProcess>(program, std::vector<std::string>{}, environment(dataFolder));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && process->running()) {
            const auto windows = desktop.visibleWindows("^Peakwell$");
            if (windows.size() == 1) return windows.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // A window property as xprop shows it: "NAME = value".
    std::string property(XDesktop::WindowId window, const std::string& name) const {
        const auto output =
            runTool("xprop", {"-display", display.name(), "-id", std::to_string(window), "-notype", name});
        return output.lines.empty() ? std::string() : output.lines.front();
    }

    // The pictures of the window's _NET_WM_ICON by their side: each is a
    // width, a height and width × height ARGB values (all of them: xprop
    // shows only the first 500 000 characters unless told otherwise).
    std::map<int, QImage> windowIcons(XDesktop::WindowId window) const {
        const auto output =
            runTool("xprop", {"-display", display.name(), "-id", std::to_string(window), "-notype", "-len", "16000000",
                              "-f", "_NET_WM_ICON", "32c", "=$0+\n", "_NET_WM_ICON"});
        std::vector<std::uint32_t> values;
        const std::string text = output.lines.empty() ? std::string() : output.lines.front();
        for (std::size_t at = text.find('='); at != std::string::npos && at < text.size();) {
            at = text.find_first_of("0123456789", at);
            if (at == std::string::npos) break;
            std::uint32_t value = 0;
            const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
            if (error != std::errc()) break;
            values.push_back(value);
            at = static_cast<std::size_t>(end - text.data());
        }
        std::map<int, QImage> icons;
        for (std::size_t i = 0; i + 2 <= values.size();) {
            const int width = static_cast<int>(values[i]), height = static_cast<int>(values[i + 1]);
            i += 2;
            if (width <= 0 || height <= 0 || i + static_cast<std::size_t>(width * height) > values.size()) break;
            QImage image(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) image.setPixel(x, y, values[i++]);
            }
            if (width == height) icons[width] = image;
        }
        return icons;
    }

    static QImage png(const fs::path& file) {
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
    }

    // The pixels of `actual` that are not those of `expected`. Qt keeps
    // window icons premultiplied, so the colour of a pixel that is mostly
    // transparent (the smoothed corners) comes back rounded: only its
    // opacity counts there.
    static int differingPixels(const QImage& actual, const QImage& expected) {
        if (actual.size() != expected.size()) return actual.width() * actual.height() + 1;
        int differing = 0;
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
                const bool same =
                    std::abs(qAlpha(a) - qAlpha(e)) <= 1 &&
                    (qAlpha(e) < 128 || (std::abs(qRed(a) - qRed(e)) <= 2 && std::abs(qGreen(a) - qGreen(e)) <= 2 &&
                                         std::abs(qBlue(a) - qBlue(e)) <= 2));
                if (!same) ++differing;
            }
        }
        return differing;
    }

    InstalledTree tree;
    XvfbDisplay display{800, 600};
    XDesktop desktop{display.name()};
    fs::path config = tree.scratch("config");
    fs::path runtime = tree.scratch("runtime");
    std::unique_ptr<ChildProcess> process;
};

TEST_F(DesktopSessionTest, TheAutostartEntryStartsTheInstalledProgramWhoseWindowsTheLauncherClaims) {
    const auto switched =
        runTool((tree / "bin/peakwell").string(), {"--start-at-login", "on"}, {"XDG_CONFIG_HOME=" + config.string()});
    ASSERT_EQ(exitCode(switched), 0) << joined(switched);
    const std::string exec = desktopEntryKeys(config / "autostart/peakwell.desktop").at("Exec");
    // The prefix has nothing to quote: the line is the program's path alone.
    ASSERT_EQ(exec.find_first_of(" \"'\\%"), std::string::npos) << exec;

    const auto window = start(exec, tree / "share");
    ASSERT_TRUE(window) << "no meter window from Exec=" << exec;
    // Qt names the class after the application; the launcher entry claims
    // the program's windows by it.
    const std::string launcherClass =
        desktopEntryKeys(tree / "share/applications/peakwell.desktop").at("StartupWMClass");
    EXPECT_EQ(property(*window, "WM_CLASS"), "WM_CLASS = \"peakwell\", \"" + launcherClass + "\"");
    EXPECT_EQ(process->stop(), 0);
}

TEST_F(DesktopSessionTest, WindowsShowTheInstalledThemeIcon) {
    // The installed icons under a data folder with the hicolor theme's
    // index, where 48 pixels is a picture of its own: a desktop theme
    // that restyles the icon is followed.
    const fs::path data = tree.scratch("data");
    fs::create_directories(data / "icons");
    fs::copy(tree / "share/icons/hicolor", data / "icons/hicolor", fs::copy_options::recursive);
    std::ofstream(data / "icons/hicolor/index.theme")
        << "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
           "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n";
    QImage restyled(48, 48, QImage::Format_ARGB32);
    restyled.fill(QColor(200, 30, 160));
    ASSERT_TRUE(restyled.save(QString::fromStdString((data / "icons/hicolor/48x48/apps/peakwell.png").string())));

    const auto window = start((tree / "bin/peakwell").string(), data);
    ASSERT_TRUE(window);
    const auto icons = windowIcons(*window);
    ASSERT_TRUE(icons.contains(48)) << property(*window, "_NET_WM_ICON").substr(0, 200);
    EXPECT_EQ(differingPixels(icons.at(48), restyled), 0);
}

TEST_F(DesktopSessionTest, WithoutAnInstalledIconTheWindowsShowTheBuiltInOne) {
    const auto window = start((tree / "bin/peakwell").string(), tree.scratch("empty"));
    ASSERT_TRUE(window);
    const auto icons = windowIcons(*window);
    // The same pictures as the launcher's, at every size.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(icons.contains(size));
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(differingPixels(icons.at(size), png(tree / ("share/icons/hicolor/" + folder + "/apps/peakwell.png"))),
                  0);
    }
}

TEST_F(DesktopSessionTest, AShownWindowHasLoadedNoLibraryItDoesNotUse) {
    const auto window = start((tree / "bin/peakwell").string(), tree.scratch("empty"));
    ASSERT_TRUE(window);
    std::ifstream maps("/proc/" + std::to_string(process->pid()) + "/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    ASSERT_NE(mapped.find("libQt6Widgets"), std::string::npos);
    // The page server's library and the TLS libraries it brings, before
    // sharing is switched on; image format plugins, for its own PNG icon.
    for (const char* library : {"libmicrohttpd", "libgnutls", "/imageformats/"}) {
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;
    }
}

}  // namespace
}  // namespace peakwell::testing
