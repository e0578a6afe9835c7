// peakwell.exe as a user meets it, under Wine on its own X display: the
// stand-in mixer streams fixed levels to it over loopback, and the window's
// pixels are read where the core's geometry puts a loud level, a silent
// channel and a held peak; its size, a drag, a session end saving its frame
// for the next start, and a second start; sharing switched on and off from
// the tray menu, its page read over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/connection/connection_settings_texts.hpp"
#include "core/display/meter_palette.hpp"
#include "core/display/meter_panel.hpp"
#include "core/meters/meter_model.hpp"
#include "core/meters/meter_text_widths.hpp"
#include "core/platform/geometry_text.hpp"
#include "core/platform/native_socket.hpp"
#include "core/platform/settings_store.hpp"
#include "core/shell/application_delegate.hpp"
#include "core/shell/menu_bar_menu.hpp"
#include "core/shell/meter_window.hpp"
#include "running_program.hpp"
#include "support/temporary_folder.hpp"
#include "win32/app/single_instance.hpp"
#include "win32/paint/gdiplus_fonts.hpp"
#include "win32/paint/gdiplus_session.hpp"

// After winsock2.h (through the socket header above), which it needs first.
#include <iphlpapi.h>

namespace peakwell::testing {
namespace {

using Rgb = ScreenCapture::Rgb;

bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

int freeUdpPort() {
    const int socket = native_socket::open(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &length);
    native_socket::close(socket);
    return ntohs(address.sin_port);
}

bool matches(const Rgb& seen, const Color& expected) {
    return std::abs(seen.red - expected.red * 255) <= 3 && std::abs(seen.green - expected.green * 255) <= 3 &&
           std::abs(seen.blue - expected.blue * 255) <= 3;
}

// How far `seen` lies from `from` towards `to`: 0 is `from`, 1 is `to`.
double towards(const Rgb& seen, const Color& from, const Color& to) {
    const double dr = (to.red - from.red) * 255, dg = (to.green - from.green) * 255, db = (to.blue - from.blue) * 255;
    return ((seen.red - from.red * 255) * dr + (seen.green - from.green * 255) * dg +
            (seen.blue - from.blue * 255) * db) /
           (dr * dr + dg * dg + db * db);
}

HWND visibleWindowOfClass(const wchar_t* name) {
    const HWND window = FindWindowW(name, nullptr);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

HWND meterWindow() { return visibleWindowOfClass(L"PeakwellMeterWindow"); }
HWND connectionWindow() { return visibleWindowOfClass(L"PeakwellConnectionWindow"); }

// The window's client area on the screen, in pixels.
RECT clientOnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

class MeterWindowProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.started());
        port_ = freeUdpPort();
        settingsFile_ = folder_.path() / "Peakwell" / "defaults.json";
        fill(settings_);
        SettingsStore file(settingsFile_);
        fill(file);
    }

    void fill(SettingsStore& settings) const {
        settings.setObject("totalMixListenPort", std::to_string(port_));
        settings.setObject("totalMixSendPort", "");
        settings.setBool("hasShownConnectionHelp", true);
        settings.setInteger("channels.Input", 4);
        settings.setInteger("channels.Playback", 2);
        settings.setInteger("channels.Output", 2);
    }

    std::unique_ptr<RunningProgram> startMixer(const std::vector<std::string>& more = {}) const {
        return startMixerTo(port_, more);
    }
    std::unique_ptr<RunningProgram> startMixerTo(int port, const std::vector<std::string>& more = {}) const {
        std::vector<std::string> arguments{"--port",
                                           std::to_string(port),
                                           "--incoming-port",
                                           "0",
                                           "--fixed-levels",
                                           "--inputs",
                                           "4",
                                           "--playbacks",
                                           "2",
                                           "--outputs",
                                           "0",
                                           "--stereo",
                                           "none"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return std::make_unique<RunningProgram>("peakwell-sim.exe", arguments);
    }

    // The panel the program should show at `size` points: composed by the
    // core from the same settings, fonts and the mixer's fixed levels
    // (input n at −(n+1) dBFS, its peak held there; outputs silent) and the
    // device name it reports.
    MeterPanelPicture expectedPicture(Size size) {
        MeterModel model(settings_, MeterTextWidths::measure(fonts_));
        model.setDeviceName(std::string("Peakwell Sim"));
        ReadingsMap readings;
        for (int channel = 0; channel < 4; ++channel) {
            readings[ChannelGroup::input][channel] = MeterReading{-(channel + 1.0), -(channel + 1.0), std::nullopt, 0};
        }
        for (int channel = 0; channel < 2; ++channel) {
            readings[ChannelGroup::playback][channel] =
                MeterReading{-(channel + 21.0), -(channel + 21.0), std::nullopt, 0};
        }
        return MeterPanel::compose(model, readings, {}, size);
    }

    // The colour low in the first input's bar, where a loud level is green
    // and no level leaves the empty track.
    Rgb bottomOfTheLoudBar(HWND window) {
        const RECT area = clientOnScreen(window);
        const MeterPanelPicture picture =
            expectedPicture({double(area.right - area.left), double(area.bottom - area.top)});
        for (const auto& placed : picture.strips) {
            if (placed.strip.group != ChannelGroup::input || placed.strip.number != 1) continue;
            const Rect track = placed.strip.meter(placed.frame.size()).track;
            const LONG x = area.left + static_cast<LONG>(std::floor(placed.frame.x + track.midX()));
            const LONG y = area.top + static_cast<LONG>(std::floor(placed.frame.y + track.maxY() - 4));
            return ScreenCapture({x, y, x + 1, y + 1}).at(x, y);
        }
        return Rgb{-1, -1, -1};
    }

    TemporaryFolder folder_;
    RoamingFolderRedirect redirect_{folder_.path()};
    win32::GdiplusSession gdiplus_;
    win32::GdiplusFonts fonts_;
    SettingsStore settings_;
    std::filesystem::path settingsFile_;
    int port_ = 0;
};

TEST_F(MeterWindowProgram, ShowsLoudLevelsSilenceAndTheHeldPeakWhereTheCorePutsThem) {
    const auto mixer = startMixer();
    RunningProgram program("peakwell.exe", {});
    ASSERT_TRUE(program.started() && mixer->started());
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";

    // What the window shows at one moment, and where the core puts things
    // for the size it has then (the program may still be settling its size).
    struct Look {
        RECT area{};
        MeterPanelPicture picture;
        std::unique_ptr<ScreenCapture> shot;
        const PlacedMeterStrip* loud = nullptr;    // input 1, at −1 dBFS
        const PlacedMeterStrip* silent = nullptr;  // output 1, sent nothing
        Rgb at(const PlacedMeterStrip& placed, const Rect& part, double y) const {
            return shot->at(area.left + static_cast<LONG>(std::floor(placed.frame.x + part.midX())),
                            area.top + static_cast<LONG>(std::floor(placed.frame.y + y)));
        }
    };
    const auto look = [&] {
        auto seen = std::make_unique<Look>();
        seen->area = clientOnScreen(window);
        seen->picture =
            expectedPicture({double(seen->area.right - seen->area.left), double(seen->area.bottom - seen->area.top)});
        for (const auto& placed : seen->picture.strips) {
            if (placed.strip.number != 1) continue;
            if (placed.strip.group == ChannelGroup::input) seen->loud = &placed;
            if (placed.strip.group == ChannelGroup::output) seen->silent = &placed;
        }
        seen->shot = std::make_unique<ScreenCapture>(seen->area);
        return seen;
    };
    // The levels and the device's name (a line above the meters) take a
    // moment to arrive.
    std::unique_ptr<Look> seen;
    const bool green = waitUntil(
        [&] {
            seen = look();
            if (!seen->loud || !seen->silent) return false;
            const auto meter = seen->loud->strip.meter(seen->loud->frame.size());
            const Rect& redBand = meter.levelBands.back().rect;
            return matches(seen->at(*seen->loud, meter.track, meter.track.maxY() - 4), meter_palette::levelGreen) &&
                   matches(seen->at(*seen->loud, redBand, redBand.midY()), meter_palette::levelRed);
        },
        30);
    ASSERT_TRUE(seen->loud && seen->silent);
    seen->shot->save(folder_.path() / "meter-window.bmp");
    if (const char* keep = std::getenv("PEAKWELL_PICTURES")) {
        seen->shot->save(std::filesystem::path(keep) / "meter-window.bmp");
    }

    // A new window's size, at this display's 96 DPI: the initial one, narrowed
    // to what eight meters need at most.
    const RECT& area = seen->area;
    EXPECT_LE(area.right - area.left, ApplicationDelegate::initialWindowSize.width);
    EXPECT_GT(area.right - area.left, ApplicationDelegate::initialWindowSize.width / 2);
    EXPECT_EQ(area.bottom - area.top, ApplicationDelegate::initialWindowSize.height);

    const PlacedMeterStrip& loud = *seen->loud;
    const auto loudMeter = loud.strip.meter(loud.frame.size());
    ASSERT_TRUE(loudMeter.levelBar && loudMeter.peakLine);
    EXPECT_TRUE(green) << "no loud green low in the first input's bar and red at its top";
    const Rect& redBand = loudMeter.levelBands.back().rect;
    const Rgb top = seen->at(loud, redBand, redBand.midY());
    EXPECT_TRUE(matches(top, meter_palette::levelRed))
        << "the bar's top is " << top.red << ", " << top.green << ", " << top.blue;
    const PlacedMeterStrip& silent = *seen->silent;
    const auto silentMeter = silent.strip.meter(silent.frame.size());
    for (const double at : {0.1, 0.5, 0.9}) {
        EXPECT_TRUE(
            matches(seen->at(silent, silentMeter.track, silentMeter.track.minY() + at * silentMeter.track.height),
                    meter_palette::trackBackground))
            << "the silent output's track at " << at;
    }
    // The held peak sits on the bar's top: a row of the line's own colour,
    // neither the red below it nor the empty track above.
    double strongest = 0;
    for (double y = loudMeter.peakLine->minY() - 1; y <= loudMeter.peakLine->maxY() + 1; y += 1) {
        const Rgb line = seen->at(loud, loudMeter.track, y);
        strongest =
            std::max(strongest, std::min(towards(line, meter_palette::levelRed, meter_palette::peakLine),
                                         towards(line, meter_palette::trackBackground, meter_palette::peakLine)));
    }
    EXPECT_GT(strongest, 0.35) << "no held-peak line on the first input's bar";
}

// Only the strips are painted again when only the levels change: the window
// follows them there as well. The mixer stops sending levels (its status
// goes on), and the bar empties.
TEST_F(MeterWindowProgram, ABarEmptiesWhenItsLevelsStop) {
    const auto mixer = startMixer({"--no-levels-after", "4"});
    RunningProgram program("peakwell.exe", {});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    EXPECT_TRUE(waitUntil([&] { return matches(bottomOfTheLoudBar(window), meter_palette::levelGreen); }, 30));
    EXPECT_TRUE(waitUntil([&] { return matches(bottomOfTheLoudBar(window), meter_palette::trackBackground); }, 30))
        << "the first input's bar stays filled after its levels stopped";
}

// Windows' hit-test codes for the edges the rules grab at a point (none:
// the background, which moves the window).
LRESULT hitTestCode(const ResizeEdges& edges) {
    const bool left = edges.contains(ResizeEdges::left), right = edges.contains(ResizeEdges::right);
    if (edges.contains(ResizeEdges::top)) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (edges.contains(ResizeEdges::bottom)) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return HTCAPTION;
}

void mouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// Presses the keys in order and lets them go in reverse, as a hand plays a
// chord (Ctrl, then the comma).
void press(std::initializer_list<WORD> chord) {
    std::vector<INPUT> inputs;
    for (const WORD key : chord) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    for (auto key = chord.end(); key != chord.begin();) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *--key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void clickAt(LONG x, LONG y) {
    SetCursorPos(x, y);
    mouse(MOUSEEVENTF_LEFTDOWN);
    mouse(MOUSEEVENTF_LEFTUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(MeterWindowProgram, ADraggedFrameIsSavedAtSessionEndAndRestoredAndASecondStartBringsTheWindowBack) {
    auto program = std::make_unique<RunningProgram>("peakwell.exe", std::vector<std::string>{});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    RECT before{};
    GetWindowRect(window, &before);
    const LONG width = before.right - before.left, height = before.bottom - before.top;

    // Windows asks the window what lies under the pointer; the answer is the
    // rules' own (their window coordinates start at the bottom-left).
    struct Probe {
        LONG x, y;  // from the window's top-left, in pixels
    };
    for (const Probe probe :
         {Probe{width / 2, height / 2}, Probe{width - 2, height / 2}, Probe{2, height / 2}, Probe{width / 2, 2},
          Probe{width / 2, height - 2}, Probe{width - 2, height - 2}, Probe{2, 2}}) {
        const Size size{double(width), double(height)};
        const ResizeEdges edges = MeterWindow::hitEdges({double(probe.x), double(height - probe.y)}, size);
        EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(before.left + probe.x, before.top + probe.y)),
                  hitTestCode(edges))
            << "at " << probe.x << ", " << probe.y;
    }

    // A drag of the background moves the window by as much.
    SetCursorPos(before.left + width / 2, before.top + height / 2);
    mouse(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 10; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        SetCursorPos(before.left + width / 2 + 6 * step, before.top + height / 2 + 4 * step);
        mouse(MOUSEEVENTF_MOVE);
    }
    mouse(MOUSEEVENTF_LEFTUP);
    const RECT moved{before.left + 60, before.top + 40, before.right + 60, before.bottom + 40};
    RECT after{};
    EXPECT_TRUE(waitUntil(
        [&] {
            GetWindowRect(window, &after);
            return sameRect(after, moved);
        },
        10))
        << "the window is at " << after.left << ", " << after.top << " after a drag from " << before.left << ", "
        << before.top;

    // A second start brings the hidden window back and ends at once; the
    // first one runs on.
    ShowWindow(window, SW_HIDE);
    ASSERT_FALSE(IsWindowVisible(window));
    {
        RunningProgram second("peakwell.exe", {});
        EXPECT_EQ(second.waitForExit(30), std::optional<DWORD>(0));
    }
    EXPECT_TRUE(program->running());
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(window) != FALSE; }, 10));

    // The session ends: the frame is saved as a quit saves it, and the
    // program ends by itself.
    const HWND instance = FindWindowW(L"PeakwellInstance", nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(SendMessageW(instance, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(instance, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(program->waitForExit(20).has_value());
    program.reset();

    // The next start shows the window where it was left.
    RunningProgram again("peakwell.exe", {});
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    RECT restored{};
    EXPECT_TRUE(waitUntil(
        [&] {
            GetWindowRect(window, &restored);
            return sameRect(restored, after);
        },
        10))
        << "the window came back at " << restored.left << ", " << restored.top << " " << restored.right - restored.left
        << "x" << restored.bottom - restored.top;
}

// A double click on the background switches to the widest layout that does
// not stack (here, with the window as wide as its eight meters need, that
// changes its height), and a second one back to the frame before.
TEST_F(MeterWindowProgram, ADoubleClickSwitchesToTheHorizontalMaximumAndBack) {
    RunningProgram program("peakwell.exe", {});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    RECT before{};
    GetWindowRect(window, &before);
    const auto doubleClick = [&](const RECT& on) {
        SetCursorPos((on.left + on.right) / 2, (on.top + on.bottom) / 2);
        for (int click = 0; click < 2; ++click) {
            mouse(MOUSEEVENTF_LEFTDOWN);
            mouse(MOUSEEVENTF_LEFTUP);
        }
    };
    doubleClick(before);
    RECT widest{};
    EXPECT_TRUE(waitUntil(
        [&] {
            GetWindowRect(window, &widest);
            return !sameRect(widest, before);
        },
        10))
        << "the window kept its frame";
    doubleClick(widest);
    RECT after{};
    EXPECT_TRUE(waitUntil(
        [&] {
            GetWindowRect(window, &after);
            return sameRect(after, before);
        },
        10))
        << "at " << after.left << ", " << after.top << ", " << after.right - after.left << " wide";
}

// The window's kind and presentation: a layered tool window (no taskbar
// button), topmost while pinned, whose pixels outside the panel's rounded
// corners are transparent (the display's white root shows there) and whose
// others carry the stored opacity. No compositor runs on the test's display,
// so the window's premultiplied pixels show as they are: the background at
// half opacity shows at half its brightness.
struct PresentationCase {
    const char* name;
    bool pinned;
    double opacity;
    BYTE alpha;
};

class MeterWindowPresentation : public MeterWindowProgram, public ::testing::WithParamInterface<PresentationCase> {};

TEST_P(MeterWindowPresentation, IsALayeredToolWindowAtTheStoredOpacityTopmostWhilePinned) {
    const PresentationCase& c = GetParam();
    {
        SettingsStore file(settingsFile_);
        file.setBool("pinned", c.pinned);
        file.setDouble("viewerOpacity", c.opacity);
    }
    RunningProgram program("peakwell.exe", {});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(extended & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(extended & WS_EX_APPWINDOW);
    EXPECT_EQ((extended & WS_EX_TOPMOST) != 0, c.pinned);
    EXPECT_TRUE(extended & WS_EX_LAYERED);

    const RECT area = clientOnScreen(window);
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    const Color background = meter_palette::panelBackground;
    const double opacity = c.alpha / 255.0;
    const Color shown{background.red * opacity, background.green * opacity, background.blue * opacity, 1};
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::unique_ptr<ScreenCapture> shot;
    const auto at = [&](LONG x, LONG y) { return shot->at(area.left + x, area.top + y); };
    // The edges' middles are the panel's background (once painted).
    const bool painted = waitUntil(
        [&] {
            shot = std::make_unique<ScreenCapture>(screen);
            return matches(at(0, height / 2), shown) && matches(at(width - 1, height / 2), shown) &&
                   matches(at(width / 2, 0), shown) && matches(at(width / 2, height - 1), shown);
        },
        10);
    const Rgb edge = at(0, height / 2);
    EXPECT_TRUE(painted) << "the left edge's middle is " << edge.red << ", " << edge.green << ", " << edge.blue;
    // The corner pixels lie outside the rounding: the root behind shows,
    // as in the screen's far corner, which no window covers.
    const Rgb root = shot->at(screen.right - 1, screen.bottom - 1);
    ASSERT_GT(root.red + root.green + root.blue, 600) << "the display's root is not white";
    for (const POINT corner : {POINT{0, 0}, POINT{width - 1, 0}, POINT{0, height - 1}, POINT{width - 1, height - 1}}) {
        const Rgb seen = at(corner.x, corner.y);
        EXPECT_TRUE(seen.red == root.red && seen.green == root.green && seen.blue == root.blue)
            << "at " << corner.x << ", " << corner.y << ": " << seen.red << ", " << seen.green << ", " << seen.blue;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterWindowPresentation,
                         ::testing::Values(PresentationCase{"Plain", false, 1.0, 255},
                                           PresentationCase{"PinnedHalfOpaque", true, 0.5, 128}),
                         [](const ::testing::TestParamInfo<PresentationCase>& info) { return info.param.name; });

// With every group hidden the panel shows only its "View Channels" button;
// its menu, chosen from the keyboard, shows a group again.
TEST_F(MeterWindowProgram, TheViewChannelsButtonShowsAGroupAgain) {
    {
        SettingsStore file(settingsFile_);
        file.setObject("visibleChannelGroups", std::vector<std::string>{});
    }
    settings_.setObject("visibleChannelGroups", std::vector<std::string>{});
    RunningProgram program("peakwell.exe", {});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    const RECT area = clientOnScreen(window);
    const MeterPanelPicture picture = expectedPicture({double(area.right - area.left), double(area.bottom - area.top)});
    ASSERT_TRUE(picture.viewChannelsButton);
    const Rect& button = picture.viewChannelsButton->frame;
    ASSERT_FALSE(picture.viewChannelsButton->toggles.empty());
    // Its title is drawn there (once the window has painted): lighter pixels
    // than the panel's background.
    int lit = 0;
    waitUntil(
        [&] {
            const ScreenCapture shot(area);
            lit = 0;
            for (LONG y = area.top + LONG(button.minY()); y < area.top + LONG(button.maxY()); ++y) {
                for (LONG x = area.left + LONG(button.minX()); x < area.left + LONG(button.maxX()); ++x) {
                    lit += shot.at(x, y).green > 150 ? 1 : 0;
                }
            }
            return lit > 20;
        },
        10);
    EXPECT_GT(lit, 20) << "no title on the View Channels button";

    clickAt(area.left + LONG(button.midX()), area.top + LONG(button.midY()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    press({VK_DOWN});
    press({VK_RETURN});
    const std::string first = picture.viewChannelsButton->toggles.front().title;
    std::optional<std::vector<std::string>> shown;
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = SettingsStore(settingsFile_).stringArrayForKey("visibleChannelGroups");
            return shown && !shown->empty();
        },
        10))
        << "no group shown after choosing " << first;
}

// The connection window as a user meets it: Ctrl+comma on the meter window
// opens it, a new receive port typed into its field and Return apply it, and
// Escape closes it. The program then hears the mixer on the new port only.
TEST_F(MeterWindowProgram, ThePortTypedIntoTheConnectionWindowIsWhereTheProgramListens) {
    const auto oldMixer = startMixer();
    RunningProgram program("peakwell.exe", {});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    ASSERT_TRUE(waitUntil([&] { return matches(bottomOfTheLoudBar(window), meter_palette::levelGreen); }, 30))
        << "no levels from the mixer on the stored port";

    RECT frame{};
    GetWindowRect(window, &frame);
    clickAt((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    press({VK_CONTROL, VK_OEM_COMMA});
    HWND connection = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (connection = connectionWindow()) != nullptr; }, 10))
        << "Ctrl+comma opened no connection window";

    // The page's fields are numbered from 200, top to bottom.
    namespace texts = connection_settings_texts;
    const auto listenField =
        std::ranges::find(texts::fields, texts::Field::listenPort, &texts::FieldText::field) - texts::fields.begin();
    const HWND portField = GetDlgItem(connection, 200 + static_cast<int>(listenField));
    ASSERT_NE(portField, nullptr);
    RECT fieldFrame{};
    GetWindowRect(portField, &fieldFrame);
    clickAt((fieldFrame.left + fieldFrame.right) / 2, (fieldFrame.top + fieldFrame.bottom) / 2);
    SendMessageW(portField, EM_SETSEL, 0, -1);
    const int newPort = freeUdpPort();
    for (const char digit : std::to_string(newPort)) press({WORD(digit)});
    // The keys reach the field in their time (a loaded machine takes a while).
    std::wstring typed;
    EXPECT_TRUE(waitUntil(
        [&] {
            wchar_t text[16]{};
            // Another process's field answers WM_GETTEXT, not GetWindowText.
            SendMessageW(portField, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text));
            typed = text;
            return typed == std::to_wstring(newPort);
        },
        10))
        << "the field holds " << std::string(typed.begin(), typed.end()) << ", not " << newPort;
    press({VK_RETURN});
    press({VK_ESCAPE});
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(connection); }, 10)) << "Escape left the window open";

    // The mixer on the old port streams on, unheard: the bar empties and
    // stays empty.
    EXPECT_TRUE(waitUntil([&] { return matches(bottomOfTheLoudBar(window), meter_palette::trackBackground); }, 30))
        << "the program still hears the old port";
    EXPECT_FALSE(waitUntil([&] { return matches(bottomOfTheLoudBar(window), meter_palette::levelGreen); }, 3))
        << "levels sent to the old port came back";

    const auto newMixer = startMixerTo(newPort);
    EXPECT_TRUE(waitUntil([&] { return matches(bottomOfTheLoudBar(window), meter_palette::levelGreen); }, 30))
        << "no levels from the mixer on the new port " << newPort;
    EXPECT_EQ(SettingsStore(settingsFile_).stringForKey("totalMixListenPort"), std::to_string(newPort));
}

// On the first start the connection help comes up over the meters and stays
// in front of them while they draw, on the screen and in the windows' order.
TEST_F(MeterWindowProgram, OnTheFirstStartTheHelpStaysInFrontOfTheMeters) {
    SettingsStore(settingsFile_).setBool("hasShownConnectionHelp", false);
    const auto mixer = startMixer();
    RunningProgram program("peakwell.exe", {});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    HWND help = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (help = connectionWindow()) != nullptr; }, 30))
        << "no connection help on the first start";

    // The help covers the meters; moved aside (its place in the order kept),
    // it lets the meters be seen drawing the mixer's levels, then goes back.
    RECT helpFrame{};
    GetWindowRect(help, &helpFrame);
    const auto moveHelp = [&](LONG left, LONG top) {
        SetWindowPos(help, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    moveHelp(-2 * (helpFrame.right - helpFrame.left), helpFrame.top);
    ASSERT_TRUE(waitUntil([&] { return matches(bottomOfTheLoudBar(window), meter_palette::levelGreen); }, 30))
        << "no levels from the mixer";
    moveHelp(helpFrame.left, helpFrame.top);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the meters draw on, some 30 pictures

    RECT meters{}, both{};
    GetWindowRect(window, &meters);
    GetWindowRect(help, &helpFrame);
    ASSERT_TRUE(IntersectRect(&both, &meters, &helpFrame)) << "the windows do not overlap";
    const POINT middle{(both.left + both.right) / 2, (both.top + both.bottom) / 2};
    EXPECT_EQ(GetAncestor(WindowFromPoint(middle), GA_ROOT), help);

    // Where both lie, the screen shows the help's light face, not the
    // meters' dark panel, at most points of a grid over the overlap.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const Color faceColor{GetRValue(face) / 255.0, GetGValue(face) / 255.0, GetBValue(face) / 255.0, 1};
    int onFace = 0, points = 0;
    const ScreenCapture capture(both);
    for (LONG y = both.top + 2; y < both.bottom - 2; y += 6) {
        for (LONG x = both.left + 2; x < both.right - 2; x += 6, ++points) {
            if (matches(capture.at(x, y), faceColor)) ++onFace;
        }
    }
    ASSERT_GT(points, 0);
    EXPECT_GT(onFace * 2, points) << onFace << " of " << points << " points show the help's face";
    if (const char* keep = std::getenv("PEAKWELL_PICTURES")) {
        capture.save(std::filesystem::path(keep) / "first-start-overlap.bmp");
    }
}

// A frame saved where no monitor shows it now (a monitor since detached or
// rearranged) comes back inside the work area of the window's monitor,
// against the edge it lay beyond. The saved rectangle is in points from the
// primary monitor's bottom-left, y up.
struct OffScreenFrameCase {
    const char* name;
    Rect saved;
    bool againstLeft, againstRight, againstTop, againstBottom;
};

class SavedFrameOffTheScreen : public MeterWindowProgram, public ::testing::WithParamInterface<OffScreenFrameCase> {};

TEST_P(SavedFrameOffTheScreen, ComesBackInsideTheWorkArea) {
    const OffScreenFrameCase& c = GetParam();
    {
        SettingsStore file(settingsFile_);
        file.setObject("meterWindowFrame", rectText(c.saved));
    }
    RunningProgram program("peakwell.exe", {});
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = meterWindow()) != nullptr; }, 60)) << "no meter window";
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_GE(placed.left, work.left);
    EXPECT_GE(placed.top, work.top);
    EXPECT_LE(placed.right, work.right);
    EXPECT_LE(placed.bottom, work.bottom);
    EXPECT_EQ(placed.left == work.left, c.againstLeft) << placed.left;
    EXPECT_EQ(placed.right == work.right, c.againstRight) << placed.right;
    EXPECT_EQ(placed.top == work.top, c.againstTop) << placed.top;
    EXPECT_EQ(placed.bottom == work.bottom, c.againstBottom) << placed.bottom;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedFrameOffTheScreen,
    ::testing::Values(OffScreenFrameCase{"FarRightHalfWayUp", {6000, 300, 300, 200}, false, true, false, false},
                      OffScreenFrameCase{"FarBelowLeftOfTheScreen", {-5000, -4000, 300, 200}, true, false, false, true},
                      OffScreenFrameCase{"PartlyAboveNearTheLeft", {100, 700, 300, 200}, false, false, true, false}),
    [](const ::testing::TestParamInfo<OffScreenFrameCase>& info) { return info.param.name; });

// Sharing from the tray menu. Sharing announces itself to the network
// (DNS-SD), so this suite runs only where the network is loopback alone: a
// namespace of its own (see on_loopback_only.sh), whose wine server, which
// makes the program's sockets, runs in there too.
class SharingFromTheTrayMenu : public MeterWindowProgram {
protected:
    // Every interface the program's sockets could reach, as Windows lists them.
    static bool onlyLoopback() {
        ULONG size = 16 * 1024;
        std::vector<std::byte> buffer(size);
        auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
        if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, adapters, &size) != NO_ERROR) return false;
        for (const auto* adapter = adapters; adapter; adapter = adapter->Next) {
            if (adapter->IfType != IF_TYPE_SOFTWARE_LOOPBACK && adapter->OperStatus == IfOperStatusUp) return false;
        }
        return true;
    }

    // Opens the program's menu from its icon and chooses a row with the
    // keyboard: Down from no selection lands on the first row, separators
    // are passed over.
    static void chooseInTrayMenu(MenuBarMenu::Item item) {
        // Without a desktop's tray to dock in (none runs here), Wine shows
        // the icons in a window of its own.
        HWND tray = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                tray = FindWindowW(nullptr, L"Wine System Tray");
                return tray != nullptr && IsWindowVisible(tray);
            },
            20))
            << "no notification area";
        RECT area{};
        GetWindowRect(tray, &area);
        // The only icon, first in the row, as tall as the area.
        const LONG half = (area.bottom - area.top) / 2;
        SetCursorPos(area.left + half, area.top + half);
        mouse(MOUSEEVENTF_RIGHTDOWN);
        mouse(MOUSEEVENTF_RIGHTUP);
        ASSERT_TRUE(waitUntil(
            [] {
                const HWND menu = FindWindowW(L"#32768", nullptr);
                return menu != nullptr && IsWindowVisible(menu);
            },
            10))
            << "the icon's right click opened no menu";
        int downs = 0;
        for (const auto& entry : MenuBarMenu::entries) {
            if (entry.item == MenuBarMenu::Item::separator) continue;
            ++downs;
            if (entry.item == item) break;
        }
        for (int i = 0; i < downs; ++i) press({VK_DOWN});
        press({VK_RETURN});
    }

    // The running program's answer to `peakwell --print-url`: its status
    // line, then the page's addresses.
    static std::string sharingReport() {
        return win32::SingleInstance().ask(win32::SingleInstance::Request::sharingReport).value_or("");
    }

    // The port of the first page address in a report; 0 without one.
    static int pagePort(const std::string& report) {
        const auto scheme = report.find("http://");
        if (scheme == std::string::npos) return 0;
        const auto colon = report.find(':', scheme + 7);
        return colon == std::string::npos ? 0 : std::atoi(report.c_str() + colon + 1);
    }

    // GET `path` from 127.0.0.1:`port`: the whole answer, or nothing when
    // no connection was made.
    static std::optional<std::string> get(int port, const std::string& path) {
        const int socket = native_socket::open(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        if (::connect(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            native_socket::close(socket);
            return std::nullopt;
        }
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(static_cast<SOCKET>(socket), request.data(), static_cast<int>(request.size()), 0);
        std::string answer;
        char chunk[4096];
        for (int got; (got = ::recv(static_cast<SOCKET>(socket), chunk, sizeof chunk, 0)) > 0;)
            answer.append(chunk, got);
        native_socket::close(socket);
        return answer;
    }
};

TEST_F(SharingFromTheTrayMenu, TheMenuRowServesTheMetersOverLoopbackAndClosesThemAgain) {
    ASSERT_TRUE(onlyLoopback()) << "this test announces a service: run it where only loopback is up";
    const auto mixer = startMixer();
    RunningProgram program("peakwell.exe", {});
    ASSERT_TRUE(waitUntil([] { return meterWindow() != nullptr; }, 60)) << "no meter window";
    ASSERT_EQ(sharingReport(), "sharing is off\n");

    ASSERT_NO_FATAL_FAILURE(chooseInTrayMenu(MenuBarMenu::Item::shareMeters));
    int port = 0;
    ASSERT_TRUE(waitUntil([&] { return (port = pagePort(sharingReport())) != 0; }, 20))
        << "no page after choosing the row: " << sharingReport();
    EXPECT_TRUE(SettingsStore(settingsFile_).boolForKey("sharesMobileMeters"));
    // The newest frame carries the mixer's meters.
    std::optional<std::string> frame;
    EXPECT_TRUE(waitUntil(
        [&] {
            frame = get(port, "/frame");
            return frame && frame->find("\"Peakwell Sim\"") != std::string::npos;
        },
        20))
        << "the page's frame: " << frame.value_or("(no connection)");
    EXPECT_EQ(frame.value_or("").rfind("HTTP/1.1 200", 0), 0u);

    ASSERT_NO_FATAL_FAILURE(chooseInTrayMenu(MenuBarMenu::Item::shareMeters));
    EXPECT_TRUE(waitUntil([] { return sharingReport() == "sharing is off\n"; }, 20)) << sharingReport();
    EXPECT_FALSE(get(port, "/frame")) << "the page's port is still open";
    EXPECT_FALSE(SettingsStore(settingsFile_).boolForKey("sharesMobileMeters"));
}

}  // namespace
}  // namespace peakwell::testing
