// A small program that shows the notification-area icon and the two menus
// as the program does, over canned levels, for the tests under Wine:
//
//   tray_test_host --settings FILE --out FOLDER [--level DB]
//   tray_test_host --taskbar-created
//
// It keeps its settings in FILE and writes into FOLDER what a test cannot
// see on the screen: `state` (the icon's size, how often the shell was handed
// something new and the tooltip it was handed, the live-meter choice, the
// window's visibility), `icon.txt`
// (the pixels of the image handed to the shell, one AARRGGBB word each), and
// `menu.txt` (each menu as the system holds it, once it is on the screen).
// Its window (titled "Peakwell tray test") opens the window menu on a right
// click. Every channel of every group reads DB (−20 dBFS when not given).
// The second form says to every window what Explorer says when it starts
// again, and exits.

#include "win32/platform/windows_api.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/meters/meter_feed.hpp"
#include "core/meters/meter_model.hpp"
#include "core/platform/settings_store.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "core/platform/windows/windows_text.hpp"
#include "core/shell/viewer_context_menu.hpp"
#include "core/shell/viewer_opacity_control.hpp"
#include "win32/menus/menu_owner.hpp"
#include "win32/menus/menu_rows_text.hpp"
#include "win32/menus/window_menu.hpp"
#include "win32/tray/tray_item.hpp"

namespace {

using namespace peakwell;
using namespace peakwell::win32;

struct Options {
    std::filesystem::path settings;
    std::filesystem::path out;
    double level = -20;
};

bool parse(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        if (name == L"--settings") {
            options.settings = argv[i + 1];
        } else if (name == L"--out") {
            options.out = argv[i + 1];
        } else if (name == L"--level") {
            options.level = std::stod(argv[i + 1]);
        } else {
            return false;
        }
    }
    return !options.settings.empty() && !options.out.empty();
}

// Writes `text` to `file` whole: a reader sees the old text or the new one.
void replaceFile(const std::filesystem::path& file, const std::string& text) {
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
    }
    MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

ReadingsMap cannedReadings(double level) {
    ReadingsMap readings;
    for (const ChannelGroup group : channel_group::allCases) {
        for (int channel = 0; channel < MeterModel::displayLimit; ++channel) {
            MeterReading reading;
            reading.level = level;
            reading.peak = level + 3;
            readings[group][channel] = reading;
        }
    }
    return readings;
}

std::string iconText(const IconPixels& image) {
    std::string text = "side " + std::to_string(image.side) + "\n";
    char word[16];
    for (int y = 0; y < image.side; ++y) {
        for (int x = 0; x < image.side; ++x) {
            std::snprintf(word, sizeof(word), "%08x%c", static_cast<unsigned>(image.at(x, y)),
                          x + 1 == image.side ? '\n' : ' ');
            text += word;
        }
    }
    return text;
}

// The host's state between messages.
struct Host {
    Options options;
    VirtualMainLoop loop;
    std::unique_ptr<SettingsStore> defaults;
    std::unique_ptr<MeterModel> model;
    std::shared_ptr<MeterFeed> feed;
    std::unique_ptr<TrayItem> tray;
    std::unique_ptr<ViewerContextMenu> contextMenu;
    std::unique_ptr<ViewerOpacityControl> opacity;
    MenuOwner windowMenuOwner;
    bool viewerVisible = false;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::string written;
    int menusShown = 0;

    void writeState() {
        std::string state;
        state += "added " + std::to_string(tray->isShown()) + "\n";
        state += "updates " + std::to_string(tray->icon().updates()) + "\n";
        state += "side " + std::to_string(tray->image().side) + "\n";
        state += "live " + std::to_string(tray->controller()->showsLiveMeters()) + "\n";
        state += "viewer " + std::to_string(viewerVisible) + "\n";
        state += "pinned " + std::to_string(model->pinned().get()) + "\n";
        state += "menus " + std::to_string(menusShown) + "\n";
        std::string toolTip = windows_text::utf8(tray->icon().toolTip());
        for (char& c : toolTip) c = c == '\n' ? '|' : c;
        state += "tooltip " + toolTip + "\n";
        const std::string icon = iconText(tray->image());
        if (state + icon == written) return;
        replaceFile(options.out / "icon.txt", icon);
        replaceFile(options.out / "state", state);
        written = state + icon;
    }

    void menuShown(HMENU menu) {
        ++menusShown;
        replaceFile(options.out / "menu.txt", menuRowsText(menu));
        writeState();
    }
};

constexpr UINT_PTR advanceTimer = 1;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* host = reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (host && message == WM_TIMER && wParam == advanceTimer) {
        // Real time drives the core's loop: the throttle of readings, posted work.
        const auto now = std::chrono::steady_clock::now();
        host->loop.advance(std::chrono::duration<double>(now - host->last).count());
        host->last = now;
        host->writeState();
        return 0;
    }
    if (host && message == WM_CONTEXTMENU) {
        POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        POINT client = screen;
        ScreenToClient(window, &client);
        RECT bounds{};
        GetClientRect(window, &bounds);
        WindowMenu::show(*host->contextMenu, *host->opacity, host->windowMenuOwner,
                         {double(client.x), double(client.y)}, {0, 0, double(bounds.right), double(bounds.bottom)},
                         screen);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createWindow(Host& host) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    info.lpfnWndProc = &windowProcedure;
    info.hInstance = GetModuleHandleW(nullptr);
    info.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    info.lpszClassName = L"PeakwellTrayTestWindow";
    RegisterClassExW(&info);
    return CreateWindowExW(0, info.lpszClassName, L"Peakwell tray test", WS_OVERLAPPEDWINDOW, 40, 40, 320, 200, nullptr,
                           nullptr, info.hInstance, &host);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"--taskbar-created") {
        const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
        return SendNotifyMessageW(HWND_BROADCAST, taskbarCreated, 0, 0) ? 0 : 1;
    }
    Host state;
    if (!parse(argc, argv, state.options)) {
        std::fputs("usage: tray_test_host --settings FILE --out FOLDER [--level DB]\n", stderr);
        return 2;
    }
    std::filesystem::create_directories(state.options.out);
    state.defaults = std::make_unique<SettingsStore>(state.options.settings);
    state.model = std::make_unique<MeterModel>(*state.defaults, MeterTextWidths{30, 6, 11});
    state.feed = MeterFeed::create(state.loop);
    state.opacity = std::make_unique<ViewerOpacityControl>(*state.model);
    MenuBarController::Callbacks callbacks{
        .isViewerVisible = [&state] { return state.viewerVisible; },
        .toggleViewer = [&state] { state.viewerVisible = !state.viewerVisible; },
        .connectionStatus = [] { return std::string("Waiting for OSC"); },
        .terminateApplication = [] { PostQuitMessage(0); },
    };
    state.tray = TrayItem::create(state.loop, *state.model, state.feed, *state.defaults, callbacks);
    if (!state.tray) {
        std::fputs("tray_test_host: no notification icon\n", stderr);
        return 1;
    }
    state.tray->setMenuObserver([&state](HMENU menu) { state.menuShown(menu); });
    state.windowMenuOwner.setObserver([&state](HMENU menu) { state.menuShown(menu); });
    state.contextMenu =
        std::make_unique<ViewerContextMenu>(state.loop, *state.model, nullptr,
                                            ViewerContextMenu::Callbacks{
                                                .connectionStatus = [] { return std::string("Waiting for OSC"); },
                                                .closeViewer = [&state] { state.viewerVisible = false; },
                                                .isStatusItemShown = [&state] { return state.tray->isShown(); },
                                            });
    state.feed->update(cannedReadings(state.options.level));

    const HWND window = createWindow(state);
    ShowWindow(window, SW_SHOWNORMAL);
    SetTimer(window, advanceTimer, 50, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    state.tray.reset();
    return 0;
}
