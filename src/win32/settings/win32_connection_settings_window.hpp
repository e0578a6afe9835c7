#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/connection/connection_settings_texts.hpp"
#include "core/connection/connection_settings_window.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/published.hpp"
#include "win32/settings/connection_window_fonts.hpp"

namespace peakwell {
class ConnectionSettingsController;
}

namespace peakwell::win32 {

// The connection settings controller's window on Windows: a captioned,
// non-resizable top-level window above normal windows, with the help page
// and the settings page as two sets of standard controls, one shown at a
// time. It keeps no state of its own: each change the controller announces
// is shown on the next turn of the message loop (refresh()).
//
// The keyboard works as in a dialog box once the message loop hands each
// message to handlesDialogMessage() first: Tab and Shift+Tab move through
// the controls, Return presses the page's default button (Apply, Done),
// Escape and the close button are Done.
class Win32ConnectionSettingsWindow final : public ConnectionSettingsWindow {
public:
    explicit Win32ConnectionSettingsWindow(ConnectionSettingsController& controller);
    ~Win32ConnectionSettingsWindow() override;
    Win32ConnectionSettingsWindow(const Win32ConnectionSettingsWindow&) = delete;
    Win32ConnectionSettingsWindow& operator=(const Win32ConnectionSettingsWindow&) = delete;

    // For ConnectionSettingsController::Environment::makeWindow.
    static std::unique_ptr<ConnectionSettingsWindow> make(ConnectionSettingsController& controller);

    // The message loop's hook, called for every message before it is
    // translated and dispatched: true when it was for a connection window,
    // which has then handled it as a dialog box would (Tab, Return, Escape).
    // Needs no window object: it looks at the message's top-level window.
    static bool handlesDialogMessage(MSG& message);
    HWND handle() const { return window_; }

    // ConnectionSettingsWindow
    bool isVisible() const override;
    void setTitle(const std::string& title) override;
    void setContentSize(Size size) override;
    void bringToFront() override;
    void hide() override;

private:
    struct Field {
        const connection_settings_texts::FieldText* text;
        HWND label;
        HWND edit;
        HWND hint;
    };

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    HWND control(const wchar_t* windowClass, DWORD style, int id, const std::string& text = {},
                 DWORD extendedStyle = 0);
    void layOut();
    void applyFonts();
    void refresh();
    void refreshHelp();
    void refreshSettings();
    void showPage(bool settings);
    void command(int id, int notification, HWND from);
    void pressDefaultButton();
    int scaled(int length) const;
    void centreOnWorkArea();

    ConnectionSettingsController& controller_;
    HWND window_ = nullptr;
    ConnectionWindowFonts fonts_;
    // The help page.
    HWND helpTitle_ = nullptr;
    HWND languagePicker_ = nullptr;
    HWND helpText_ = nullptr;
    HWND helpSettingsButton_ = nullptr;
    HWND helpDoneButton_ = nullptr;
    // The settings page.
    std::vector<Field> fields_;
    HWND status_ = nullptr;
    HWND samplesTitle_ = nullptr;
    HWND copyButton_ = nullptr;
    HWND samples_ = nullptr;
    HWND settingsHelpButton_ = nullptr;
    HWND settingsDoneButton_ = nullptr;
    HWND applyButton_ = nullptr;

    std::vector<HWND> helpControls_;
    std::vector<HWND> settingsControls_;
    std::vector<HWND> secondaryTexts_;
    bool settingsShown_ = false;
    bool placed_ = false;
    // Set while refresh() writes into the fields, whose change notices are
    // then not the user's typing.
    bool refreshing_ = false;
    bool refreshPending_ = false;
    // Declared last: ends the subscription before the controls go.
    Cancellable changes_;
};

}  // namespace peakwell::win32
