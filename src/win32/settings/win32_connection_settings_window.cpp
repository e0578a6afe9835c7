/*
 * Shows a controller's help and settings pages as two sets of child controls in one native window.
 * A change announced by the controller posts a message, and refresh() then copies texts, language
 * and page into the controls. Typing and clicks come the other way, through windowProcedure() and
 * command(), which write drafts or call the controller. The refreshing_ flag keeps the two
 * directions from feeding each other. The fonts also carry the window's DPI, so they are made
 * before anything is laid out. Closing only hides the window; the destructor destroys it.
 */
#include "win32/settings/win32_connection_settings_window.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/connection/connection_help_language.hpp"
#include "core/connection/connection_settings_controller.hpp"
#include "core/platform/windows/windows_text.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

namespace peakwell::win32 {
namespace texts = connection_settings_texts;
using windows_text::utf8;
using windows_text::wide;

namespace {

constexpr const wchar_t* windowClassName = L"PeakwellConnectionWindow";
// Asks the window to show the controller's state; posted once however many
// changes come before the loop turns.
constexpr UINT refreshMessage = WM_APP + 1;

// Control identifiers; IDOK and IDCANCEL are what the dialog keys send.
enum ControlId : int {
    languagePickerId = 100,
    helpSettingsButtonId,
    helpDoneButtonId,
    copyButtonId,
    settingsHelpButtonId,
    settingsDoneButtonId,
    applyButtonId,
    // The fields count up from here, one id each, and command() subtracts this base to find the
    // field. Keep the other ids outside that range.
    firstFieldId = 200,
};

// The layout, in device-independent pixels (those of the Qt window).
constexpr int padding = 22;
constexpr int buttonHeight = 26;
constexpr int fieldWidth = 135;
constexpr int fieldHeight = 24;
constexpr int hintHeight = 17;
constexpr int fieldSpacing = 4;
constexpr int settingsSpacing = 14;
constexpr int statusHeight = 36;
constexpr int samplesHeight = 104;
constexpr int samplesSpacing = 5;
constexpr int titleHeight = 48;
constexpr int pickerWidth = 150;
constexpr int helpSpacing = 16;

// The extra character is room for the terminating null. The reported length may exceed the real
// one, so the string is cut to the number of characters actually copied.
std::wstring windowText(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Replaces a control's text only when it differs: an edit field keeps its
// caret and selection, and nothing flickers.
void showText(HWND control, const std::wstring& text) {
    if (windowText(control) != text) ::SetWindowTextW(control, text.c_str());
}

// Line breaks as edit controls show them.
std::wstring withWindowsLineBreaks(const std::string& text) {
    // "a\nb" becomes "a\r\nb". Text has to be in this form before it is compared with a control's
    // contents, or it would look changed at every refresh.
    std::wstring result;
    for (const wchar_t character : wide(text)) {
        if (character == L'\n') result += L'\r';
        result += character;
    }
    return result;
}

// The help page's text as one scrolling, selectable block: the version
// requirement, the numbered steps and the note, a blank line between each.
std::wstring helpBody(const ConnectionHelpCopy& copy) {
    std::string body = copy.compatibility;
    for (std::size_t index = 0; index < copy.steps.size(); ++index) {
        body += "\n\n" + std::to_string(index + 1) + ".  " + copy.steps[index];
    }
    body += "\n\n" + copy.note;
    return withWindowsLineBreaks(body);
}

void registerWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The dialog boxes' colour, so the window follows the system's theme
    // (and high contrast) as a dialog does.
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_3DFACE);
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = windowClassName;
    // Registering twice fails harmlessly: the class is the same.
    ::RegisterClassExW(&windowClass);
}

// Used both to create the window and to work out its frame in setContentSize(); the two must agree
// or the client area comes out the wrong size.
constexpr DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD windowExtendedStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;

}  // namespace

// The order matters: the fonts need the window's DPI, the controls need their parent window, and
// the layout needs both the controls and the DPI kept in fonts_. The last refresh() fills in the
// texts and chooses the page.
Win32ConnectionSettingsWindow::Win32ConnectionSettingsWindow(ConnectionSettingsController& controller)
    : controller_(controller) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    registerWindowClass(instance, &Win32ConnectionSettingsWindow::windowProcedure);
    // The last argument hands this object to windowProcedure(), which picks it up in WM_NCCREATE.
    window_ = ::CreateWindowExW(windowExtendedStyle, windowClassName, L"", windowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    fonts_.make(::GetDpiForWindow(window_), controller_.helpLanguage.get());
    createControls();
    applyFonts();
    layOut();
    // The announcement comes before the change itself, so the controls cannot be updated here. The
    // posted message lets refresh() read the new values, and the flag keeps a burst of changes
    // down to one message.
    changes_ = controller_.objectWillChange.subscribe([this] {
        if (refreshPending_) return;
        refreshPending_ = true;
        ::PostMessageW(window_, refreshMessage, 0, 0);
    });
    refresh();
}

Win32ConnectionSettingsWindow::~Win32ConnectionSettingsWindow() {
    // Cancelled first, so that no change posts to a window that is going away. Clearing the user
    // data then sends the messages of DestroyWindow() to the default handling instead of this
    // object.
    changes_.cancel();
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

std::unique_ptr<ConnectionSettingsWindow> Win32ConnectionSettingsWindow::make(
    ConnectionSettingsController& controller) {
    return std::make_unique<Win32ConnectionSettingsWindow>(controller);
}

// Finds the top-level window by its class name, so no particular instance is needed.
// IsDialogMessageW() turns Tab, Return and Escape into focus moves and IDOK or IDCANCEL commands,
// and dispatches what it processes; after true the caller must not dispatch the message again.
bool Win32ConnectionSettingsWindow::handlesDialogMessage(MSG& message) {
    // Messages posted to the thread itself have no window.
    if (!message.hwnd) return false;
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    // Longer than the class name looked for; a longer name would be cut short and still not match.
    wchar_t className[64] = {};
    if (!root || !::GetClassNameW(root, className, 64) || std::wstring_view(className) != windowClassName) {
        return false;
    }
    return ::IsDialogMessageW(root, &message) != FALSE;
}

bool Win32ConnectionSettingsWindow::isVisible() const { return ::IsWindowVisible(window_) != FALSE; }

void Win32ConnectionSettingsWindow::setTitle(const std::string& title) { showText(window_, wide(title)); }

void Win32ConnectionSettingsWindow::setContentSize(Size size) {
    // The size is that of the client area in device-independent pixels: a width of 400 is 600
    // device pixels at 144 DPI. The frame is added after scaling, for the same DPI.
    RECT frame{0, 0, scaled(static_cast<int>(std::lround(size.width))),
               scaled(static_cast<int>(std::lround(size.height)))};
    ::AdjustWindowRectExForDpi(&frame, windowStyle, FALSE, windowExtendedStyle, fonts_.dpi());
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // handle() has no case for WM_SIZE, so code that resizes the window lays out the controls
    // itself.
    layOut();
}

void Win32ConnectionSettingsWindow::bringToFront() {
    // The page the controller has just chosen, before the window shows it.
    refresh();
    // Centred the first time only; later the window reappears where the user left it.
    if (!placed_) centreOnWorkArea();
    placed_ = true;
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
}

void Win32ConnectionSettingsWindow::hide() { ::ShowWindow(window_, SW_HIDE); }

LRESULT CALLBACK Win32ConnectionSettingsWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                                LPARAM lParam) {
    // The earliest message that carries the creation parameter. It still goes on to
    // DefWindowProcW() below, whose answer lets the creation continue.
    if (message == WM_NCCREATE) {
        const auto* creation = pointerFromInteger<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = pointerFromInteger<Win32ConnectionSettingsWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // window_ is null until CreateWindowExW() has returned, so messages sent during creation get
    // the default handling and never meet a half-built object.
    if (!self || !self->window_) return ::DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT Win32ConnectionSettingsWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case refreshMessage:
            // Cleared before the refresh, so a change announced while it runs posts a new message
            // instead of being lost.
            refreshPending_ = false;
            refresh();
            return 0;
        // The low word is the control's id, the high word its notification. Commands from the
        // dialog keys arrive here too.
        case WM_COMMAND: command(LOWORD(wParam), HIWORD(wParam), pointerFromInteger<HWND>(lParam)); return 0;
        case WM_CLOSE:
            // The close button is "Done": hidden, never destroyed.
            controller_.hideWindow();
            return 0;
        // Read-only edit fields send this message as well as labels, so the help text and the
        // samples also get the dialog colour as background.
        case WM_CTLCOLORSTATIC: {
            // Hints and the status are dimmed, the way secondary text is.
            const auto control = pointerFromInteger<HWND>(lParam);
            const auto dc = pointerFromInteger<HDC>(wParam);
            const bool secondary =
                std::find(secondaryTexts_.begin(), secondaryTexts_.end(), control) != secondaryTexts_.end();
            ::SetTextColor(dc, ::GetSysColor(secondary ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_3DFACE));
            // A system brush: Windows owns it, and it must not be deleted.
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_3DFACE));
        }
        case WM_DPICHANGED: {
            // The high word is the new DPI. The fonts come first because scaled() and layOut()
            // take the DPI from them.
            fonts_.make(HIWORD(wParam), controller_.helpLanguage.get());
            // make() has deleted the old fonts, which the controls still refer to until this call.
            applyFonts();
            const auto* suggested = pointerFromInteger<const RECT*>(lParam);
            ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            layOut();
            return 0;
        }
        default: return ::DefWindowProcW(window_, message, wParam, lParam);
    }
}

// Creates a child without WS_VISIBLE and with no size: layOut() places it and showPage() shows it.
// For a child window the menu argument carries the id; controls whose commands are not handled
// pass -1.
HWND Win32ConnectionSettingsWindow::control(const wchar_t* windowClass, DWORD style, int id, const std::string& text,
                                            DWORD extendedStyle) {
    return ::CreateWindowExW(extendedStyle, windowClass, wide(text).c_str(), WS_CHILD | style, 0, 0, 0, 0, window_,
                             pointerFromInteger<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
}

void Win32ConnectionSettingsWindow::createControls() {
    // Created in the order Tab visits them.
    helpTitle_ = control(L"STATIC", SS_LEFT | SS_NOPREFIX, -1);
    languagePicker_ = control(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, languagePickerId);
    // Added in the order of allCases, and the list is not sorted, so a picker index is also an
    // index into allCases. refreshHelp() and command() both rely on that.
    for (const ConnectionHelpLanguage language : connection_help_language::allCases) {
        ::SendMessageW(languagePicker_, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(wide(connection_help_language::nativeName(language)).c_str()));
    }
    helpText_ = control(L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, -1);
    helpSettingsButton_ = control(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, helpSettingsButtonId);
    helpDoneButton_ = control(L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, helpDoneButtonId);
    // showPage() and applyFonts() work from these page lists, so a control left out of them would
    // stay hidden.
    helpControls_ = {helpTitle_, languagePicker_, helpText_, helpSettingsButton_, helpDoneButton_};

    // Ids follow the order of fields_: the third field gets 202, and command() turns 202 back into
    // index 2.
    int id = firstFieldId;
    for (const texts::FieldText& text : texts::fields) {
        Field field{&text, nullptr, nullptr, nullptr};
        field.label = control(L"STATIC", SS_LEFT | SS_NOPREFIX, -1, std::string(text.label));
        field.edit = control(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, id++, {}, WS_EX_CLIENTEDGE);
        field.hint = control(L"STATIC", SS_LEFT | SS_NOPREFIX, -1, controller_.fieldHint(text));
        // All three parts belong to the settings page; the hint is also listed as secondary text,
        // which handle() draws dimmed.
        settingsControls_.insert(settingsControls_.end(), {field.label, field.edit, field.hint});
        secondaryTexts_.push_back(field.hint);
        fields_.push_back(field);
    }
    status_ = control(L"STATIC", SS_LEFT | SS_NOPREFIX, -1);
    secondaryTexts_.push_back(status_);
    samplesTitle_ = control(L"STATIC", SS_LEFT | SS_NOPREFIX, -1, std::string(texts::samplesTitle));
    copyButton_ = control(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, copyButtonId, std::string(texts::copyButton));
    samples_ = control(
        L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP,
        -1, {}, WS_EX_CLIENTEDGE);
    settingsHelpButton_ =
        control(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, settingsHelpButtonId, std::string(texts::helpButton));
    settingsDoneButton_ =
        control(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, settingsDoneButtonId, std::string(texts::doneButton));
    // Created without text; refreshSettings() supplies the title, which depends on the
    // controller's state.
    applyButton_ = control(L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, applyButtonId);
    settingsControls_.insert(settingsControls_.end(), {status_, samplesTitle_, copyButton_, samples_,
                                                       settingsHelpButton_, settingsDoneButton_, applyButton_});
}

// MulDiv() rounds to the nearest pixel: 26 at 120 DPI is 32.5 and becomes 33.
int Win32ConnectionSettingsWindow::scaled(int length) const {
    return ::MulDiv(length, static_cast<int>(fonts_.dpi()), USER_DEFAULT_SCREEN_DPI);
}

// Places the controls of both pages, shown or not, so showPage() has only to switch visibility.
// Positions are worked out in device-independent pixels and scaled in place(); moving does not
// repaint, and one invalidation at the end covers everything.
void Win32ConnectionSettingsWindow::layOut() {
    RECT client{};
    ::GetClientRect(window_, &client);
    const int width = client.right;
    const int height = client.bottom;
    const auto place = [this](HWND control, int x, int y, int w, int h) {
        ::MoveWindow(control, scaled(x), scaled(y), scaled(w), scaled(h), FALSE);
    };
    // In device-independent pixels from here on.
    const int logicalWidth = ::MulDiv(width, USER_DEFAULT_SCREEN_DPI, static_cast<int>(fonts_.dpi()));
    const int logicalHeight = ::MulDiv(height, USER_DEFAULT_SCREEN_DPI, static_cast<int>(fonts_.dpi()));
    // In a client area 440 wide and 600 high, inner is 440 - 44 = 396 and buttonsTop is 600 - 22 -
    // 26 = 552.
    const int inner = logicalWidth - 2 * padding;
    const int buttonsTop = logicalHeight - padding - buttonHeight;

    // The help page.
    place(helpTitle_, padding, padding, inner - pickerWidth - 12, titleHeight);
    // For a combo box the height includes the opened list; the closed box takes its height from
    // the font.
    place(languagePicker_, logicalWidth - padding - pickerWidth, padding, pickerWidth, 300);
    const int textTop = padding + titleHeight + helpSpacing / 2;
    // The text takes what is left between title and buttons: with a height of 600 it starts at 22
    // + 48 + 8 = 78 and is 552 - 16 - 78 = 458 high.
    place(helpText_, padding, textTop, inner, buttonsTop - helpSpacing - textTop);
    place(helpSettingsButton_, padding, buttonsTop, 170, buttonHeight);
    place(helpDoneButton_, logicalWidth - padding - 90, buttonsTop, 90, buttonHeight);

    // The settings page.
    int y = padding;
    // Each field advances y by 24 + 4 + 17 + 14 = 59, so the first starts at 22 and the second at
    // 81. These rows grow from the top while the buttons hang from the bottom, so the content
    // height has to leave room for both.
    for (const Field& field : fields_) {
        place(field.label, padding, y + 4, inner - fieldWidth - 8, fieldHeight - 4);
        // At a width of 440 the edit field starts at 283 and the label ends at 275, which leaves a
        // gap of 8.
        place(field.edit, logicalWidth - padding - fieldWidth, y, fieldWidth, fieldHeight);
        y += fieldHeight + fieldSpacing;
        place(field.hint, padding, y, inner, hintHeight);
        y += hintHeight + settingsSpacing;
    }
    place(status_, padding, y, inner, statusHeight);
    y += statusHeight + settingsSpacing / 2;
    place(samplesTitle_, padding, y + 4, inner - 90, buttonHeight - 4);
    place(copyButton_, logicalWidth - padding - 80, y, 80, buttonHeight);
    y += buttonHeight + samplesSpacing;
    place(samples_, padding, y, inner, samplesHeight);
    place(settingsHelpButton_, padding, buttonsTop, 150, buttonHeight);
    // Apply sits at the right edge and Done 8 to its left: at a width of 440 they span 278 to 418
    // and 180 to 270.
    place(settingsDoneButton_, logicalWidth - padding - 90 - 8 - 140, buttonsTop, 90, buttonHeight);
    place(applyButton_, logicalWidth - padding - 140, buttonsTop, 140, buttonHeight);
    ::InvalidateRect(window_, nullptr, TRUE);
}

void Win32ConnectionSettingsWindow::applyFonts() {
    // A control does not take ownership of the font it is given; fonts_ keeps it. FALSE means no
    // redraw here, as the callers invalidate the window afterwards.
    const auto setFont = [](HWND control, HFONT font) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    };
    // The body font goes to every control first, and the more specific fonts below replace it.
    // Reversing the order would undo them.
    for (HWND control : helpControls_) setFont(control, fonts_.body());
    for (HWND control : settingsControls_) setFont(control, fonts_.body());
    // Everything the help page says is in the help's language.
    setFont(helpTitle_, fonts_.helpTitle());
    for (HWND control : {helpText_, helpSettingsButton_, helpDoneButton_}) setFont(control, fonts_.help());
    // Each language's name in its own script, whatever the help's language.
    setFont(languagePicker_, fonts_.help());
    for (const Field& field : fields_) {
        setFont(field.edit, fonts_.monospaced());
        setFont(field.hint, fonts_.caption());
    }
    setFont(samples_, fonts_.monospaced());
}

// Brings the controls in line with the controller, in this order: fonts for the help language,
// texts, title, then the page. Calling it again without a change leaves the texts alone.
void Win32ConnectionSettingsWindow::refresh() {
    const bool settings = controller_.page().get() == ConnectionSettingsController::Page::settings;
    // A new help language may need another face. Replacing the fonts deletes the old ones, so they
    // are handed to the controls again at once.
    if (fonts_.helpLanguage() != controller_.helpLanguage.get()) {
        fonts_.make(fonts_.dpi(), controller_.helpLanguage.get());
        applyFonts();
        ::InvalidateRect(window_, nullptr, TRUE);
    }
    // Setting an edit field's text sends EN_CHANGE before the call returns; with the flag set,
    // command() does not take that for typing.
    refreshing_ = true;
    refreshHelp();
    refreshSettings();
    refreshing_ = false;
    showText(window_, wide(controller_.windowTitle()));
    // A control also counts as invisible while its parent window is hidden. So a refresh before
    // the window is shown chooses the page even when it has not changed, and sets the focus again.
    if (settings != settingsShown_ || !::IsWindowVisible(settings ? applyButton_ : helpDoneButton_)) {
        showPage(settings);
    }
}

void Win32ConnectionSettingsWindow::refreshHelp() {
    const ConnectionHelpCopy& copy = controller_.helpCopy();
    showText(helpTitle_, wide(copy.title));
    const auto& languages = connection_help_language::allCases;
    const auto shown = std::find(languages.begin(), languages.end(), controller_.helpLanguage.get());
    const auto index = static_cast<WPARAM>(shown - languages.begin());
    // CB_SETCURSEL sends no CBN_SELCHANGE, so selecting here does not come back as a choice by the
    // user.
    if (static_cast<WPARAM>(::SendMessageW(languagePicker_, CB_GETCURSEL, 0, 0)) != index) {
        ::SendMessageW(languagePicker_, CB_SETCURSEL, index, 0);
    }
    showText(helpText_, helpBody(copy));
    showText(helpSettingsButton_, wide(copy.settingsButton));
    showText(helpDoneButton_, wide(copy.doneButton));
}

void Win32ConnectionSettingsWindow::refreshSettings() {
    for (const Field& field : fields_) {
        // After the user's own typing the draft already matches the field.
        showText(field.edit, wide(controller_.fieldDraft(field.text->field).get()));
        showText(field.hint, wide(controller_.fieldHint(*field.text)));
    }
    showText(status_, wide(controller_.statusLine()));

    const bool samples = controller_.showsDiagnostics();
    // On the help page these controls must stay hidden; showPage() applies the same condition when
    // the settings page opens.
    if (settingsShown_) {
        for (HWND control : {samplesTitle_, copyButton_, samples_}) ::ShowWindow(control, samples ? SW_SHOW : SW_HIDE);
    }
    const std::wstring sampleText = withWindowsLineBreaks(controller_.diagnosticsMessage().get());
    if (windowText(samples_) != sampleText) {
        // New samples arrive while the user reads them: the view stays put.
        const auto firstLine = ::SendMessageW(samples_, EM_GETFIRSTVISIBLELINE, 0, 0);
        ::SetWindowTextW(samples_, sampleText.c_str());
        ::SendMessageW(samples_, EM_LINESCROLL, 0, firstLine);
    }

    showText(applyButton_, wide(controller_.applyButtonTitle()));
    ::EnableWindow(applyButton_, controller_.applyButtonEnabled() ? TRUE : FALSE);
}

void Win32ConnectionSettingsWindow::showPage(bool settings) {
    // Recorded for refresh(), which compares it with the controller's page, and for
    // pressDefaultButton(), which acts according to it.
    settingsShown_ = settings;
    for (HWND control : helpControls_) ::ShowWindow(control, settings ? SW_HIDE : SW_SHOW);
    const bool samples = controller_.showsDiagnostics();
    for (HWND control : settingsControls_) {
        // The samples' title, copy button and text appear only when the controller shows
        // diagnostics.
        const bool sampleControl = control == samplesTitle_ || control == copyButton_ || control == samples_;
        ::ShowWindow(control, settings && (samples || !sampleControl) ? SW_SHOW : SW_HIDE);
    }
    // The settings page opens ready for typing, the help page for reading.
    HWND focus = settings ? fields_.front().edit : helpDoneButton_;
    ::SetFocus(focus);
    // Selects the whole text, so that typing replaces it.
    if (settings) ::SendMessageW(focus, EM_SETSEL, 0, -1);
    ::InvalidateRect(window_, nullptr, TRUE);
}

// Receives notifications from the controls as well as the dialog keys' commands. Field ids are a
// range and are dealt with first; the rest are single ids.
void Win32ConnectionSettingsWindow::command(int id, int notification, HWND from) {
    if (id >= firstFieldId && id < firstFieldId + static_cast<int>(fields_.size())) {
        // Only the user's edits go to the draft; refresh() writes the other way.
        if (notification != EN_CHANGE || refreshing_) return;
        const Field& field = fields_[static_cast<std::size_t>(id - firstFieldId)];
        Published<std::string>& draft = controller_.fieldDraft(field.text->field);
        const std::string text = utf8(windowText(from));
        // An equal value is not set again, so it announces no change.
        if (draft.get() != text) draft.set(text);
        return;
    }
    switch (id) {
        case IDOK: pressDefaultButton(); break;
        case IDCANCEL: controller_.hideWindow(); break;
        case languagePickerId:
            if (notification == CBN_SELCHANGE) {
                // The answer is negative when nothing is selected, hence the check before it is
                // used as an index.
                const auto index = ::SendMessageW(languagePicker_, CB_GETCURSEL, 0, 0);
                const auto& languages = connection_help_language::allCases;
                if (index >= 0 && static_cast<std::size_t>(index) < languages.size() &&
                    languages[static_cast<std::size_t>(index)] != controller_.helpLanguage.get()) {
                    // Fonts and texts are not touched here: refresh() notices the different
                    // language and updates both.
                    controller_.helpLanguage.set(languages[static_cast<std::size_t>(index)]);
                }
            }
            break;
        case helpSettingsButtonId: controller_.showSettings(); break;
        case helpDoneButtonId:
        case settingsDoneButtonId: controller_.hideWindow(); break;
        case settingsHelpButtonId: controller_.showHelp(); break;
        case copyButtonId: controller_.copyDiagnostics(); break;
        case applyButtonId: controller_.applyDrafts(); break;
        default: break;
    }
}

void Win32ConnectionSettingsWindow::pressDefaultButton() {
    // Return: Apply (or "Restart Receiver") on the settings page, Done on
    // the help page; nothing while the drafts cannot be applied.
    if (settingsShown_) {
        // Return arrives as a command and not through the button, so the button's disabled state
        // would not stop it.
        if (controller_.applyButtonEnabled()) controller_.applyDrafts();
    } else {
        controller_.hideWindow();
    }
}

void Win32ConnectionSettingsWindow::centreOnWorkArea() {
    RECT frame{};
    ::GetWindowRect(window_, &frame);
    MONITORINFO monitor{};
    // GetMonitorInfoW() needs the size filled in beforehand.
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The work area leaves out the taskbar. Its left and top are added below because a monitor
    // need not start at 0: a window 600 wide on an area from 1920 to 3840 goes to 1920 + 660 =
    // 2580.
    const RECT& area = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace peakwell::win32
