#include "win32/window/meter_window_view.hpp"

#include <windowsx.h>

#include <cmath>

#include "core/shell/meter_window.hpp"
#include "win32/paint/display_list_painter.hpp"
#include "win32/paint/gdiplus_api.hpp"
#include "win32/paint/gdiplus_values.hpp"
#include "win32/window/meter_panel_view.hpp"
#include "win32/window/screen_coordinates.hpp"
#include "win32/window/window_events.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

namespace peakwell::win32 {
namespace {

constexpr wchar_t windowClassName[] = L"PeakwellMeterWindow";
// Paints what was asked for since the last paint. A window whose pixels go
// to the system by UpdateLayeredWindow has no use for WM_PAINT, and some
// systems (Wine) send it no more once the window shows: the window asks
// itself, once for any number of requests before the paint.
constexpr UINT paintMessage = WM_APP + 1;

void registerClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Double clicks on the caption the hit test makes of the background.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = windowClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly when the class exists
}

}  // namespace

MeterWindowView::MeterWindowView(Size size) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerClass(instance);
    const double scale = ScreenCoordinates::of(nullptr).scale();
    window_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, windowClassName, L"Peakwell", WS_POPUP, CW_USEDEFAULT,
                              CW_USEDEFAULT, static_cast<int>(std::lround(size.width * scale)),
                              static_cast<int>(std::lround(size.height * scale)), nullptr, nullptr, instance, nullptr);
    surface_ = std::make_unique<Win32WindowSurface>(window_);
    surface_->applyOpacity = [this](BYTE alpha) {
        canvas_.setOpacity(alpha);
        canvas_.present(window_);
    };
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MeterWindowView::procedure));
    surface_->willClose = [this] {
        if (rules_) rules_->willClose();
    };
}

MeterWindowView::~MeterWindowView() {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
    DestroyWindow(window_);
}

void MeterWindowView::attach(MeterWindow& rules, MeterPanelView& content) {
    rules_ = &rules;
    content_ = &content;
    content.resize(contentSize());
}

double MeterWindowView::scale() const { return ScreenCoordinates::of(window_).scale(); }

Size MeterWindowView::contentSize() const {
    RECT client{};
    GetClientRect(window_, &client);
    const double s = scale();
    return {client.right / s, client.bottom / s};
}

void MeterWindowView::invalidate(const std::optional<Rect>& part) {
    RECT client{};
    GetClientRect(window_, &client);
    addDirty(part ? enclosingRect(*part, scale()) : client);
}

void MeterWindowView::addDirty(const RECT& pixels) {
    RECT joined{};
    UnionRect(&joined, &dirty_, &pixels);  // an empty one adds nothing
    dirty_ = joined;
    if (!paintPosted_) paintPosted_ = PostMessageW(window_, paintMessage, 0, 0) != FALSE;
}

LRESULT CALLBACK MeterWindowView::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = pointerFromInteger<MeterWindowView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return view->handle(message, wParam, lParam);
}

bool MeterWindowView::sendMouse(WindowEvent::Type type, POINT screenPoint, int clickCount) {
    if (!rules_) return false;
    WindowEvent event;
    event.type = type;
    event.modifierFlags = heldModifiers();
    event.clickCount = clickCount;
    const Point pointer = ScreenCoordinates::of(window_).toCore(screenPoint);
    const Rect frame = surface_->frame();
    event.locationInWindow = {pointer.x - frame.x, pointer.y - frame.y};
    return rules_->sendEvent(event) == EventRoute::handled;
}

bool MeterWindowView::sendKey(UINT message, WPARAM key) {
    if (!rules_) return false;
    const auto event = keyEvent(message, key, heldModifiers());
    return event && rules_->sendEvent(*event) == EventRoute::handled;
}

LRESULT MeterWindowView::hitTest(POINT screenPoint) {
    if (!rules_) return HTCLIENT;
    const Point pointer = ScreenCoordinates::of(window_).toCore(screenPoint);
    const Rect frame = surface_->frame();
    const auto gesture = rules_->gestureAt({pointer.x - frame.x, pointer.y - frame.y});
    if (!gesture) return HTCLIENT;  // one of the panel's controls
    const bool left = gesture->contains(ResizeEdges::left);
    const bool right = gesture->contains(ResizeEdges::right);
    const bool top = gesture->contains(ResizeEdges::top);
    const bool bottom = gesture->contains(ResizeEdges::bottom);
    if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return HTCAPTION;
}

void MeterWindowView::reportFrame() {
    if (!rules_) return;
    const Rect frame = surface_->frame();
    const std::optional<Rect> before = knownFrame_;
    knownFrame_ = frame;
    if (content_) content_->resize(contentSize());
    if (!before) return;
    if (before->size() != frame.size()) {
        rules_->didResize();
    } else if (before->origin() != frame.origin()) {
        rules_->didMove();
    }
}

void MeterWindowView::paint() {
    paintPosted_ = false;
    RECT client{};
    GetClientRect(window_, &client);
    // A new canvas (the window's first paint, or a new size) is painted whole.
    const bool fresh = canvas_.reserve({client.right, client.bottom});
    Gdiplus::Bitmap* pixels = canvas_.pixels();
    RECT dirty{};
    IntersectRect(&dirty, &dirty_, &client);
    dirty_ = {};
    if (fresh) dirty = client;
    if (!pixels || IsRectEmpty(&dirty)) return;
    {
        Gdiplus::Graphics graphics(pixels);
        graphics.SetClip(Gdiplus::Rect(dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top));
        // Outside the panel's rounded corners nothing: what lies behind the
        // window shows there.
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        DisplayListPainter::prepare(graphics, scale());
        if (content_) content_->paint(graphics);
    }
    canvas_.present(window_, fresh ? nullptr : &dirty);
}

LRESULT MeterWindowView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_NCHITTEST: return hitTest(at);
        case WM_NCLBUTTONDOWN:
            if (wParam == HTCLIENT || !sendMouse(WindowEvent::Type::leftMouseDown, at, 1)) break;
            // Windows' own move or size loop runs until the button is let go.
            DefWindowProcW(window_, message, wParam, lParam);
            if (rules_ && rules_->windowDrag()) {
                POINT released{};
                GetCursorPos(&released);
                sendMouse(WindowEvent::Type::leftMouseUp, released, 1);
            }
            return 0;
        case WM_NCLBUTTONDBLCLK:
            // Not Windows' maximize: the rules' horizontal maximum.
            if (wParam == HTCLIENT) break;
            sendMouse(WindowEvent::Type::leftMouseDown, at, 2);
            sendMouse(WindowEvent::Type::leftMouseUp, at, 2);
            return 0;
        case WM_NCRBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_RBUTTONUP: {
            POINT screen = at;
            if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) ClientToScreen(window_, &screen);
            const bool down = message == WM_NCRBUTTONDOWN || message == WM_RBUTTONDOWN;
            // Never the system menu of a caption.
            sendMouse(down ? WindowEvent::Type::rightMouseDown : WindowEvent::Type::rightMouseUp, screen, 1);
            return 0;
        }
        case WM_CONTEXTMENU: return 0;
        case WM_LBUTTONUP:
            // Only the panel's controls are client area (the hit test): the
            // "View Channels" button.
            if (content_) {
                const double s = scale();
                POINT screen = at;
                ClientToScreen(window_, &screen);
                content_->click({at.x / s, at.y / s}, screen, window_);
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (sendKey(message, wParam)) return 0;
            if (wParam == VK_OEM_COMMA && heldModifiers() == WindowEvent::command && settingsRequested) {
                settingsRequested();
                return 0;
            }
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (sendKey(message, wParam)) return 0;
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && rules_) rules_->didLoseFocus();
            break;
        case WM_SHOWWINDOW:
            if (wParam == FALSE && rules_) rules_->didHide();
            // A layered window shows only the pictures it is handed: the
            // waiting one goes first, so the window appears whole, in its
            // place among the others (Wine would raise it on its first
            // picture, over a window opened after it).
            if (wParam != FALSE && paintPosted_) paint();
            break;
        case WM_GETMINMAXINFO: surface_->fillTrackingSizes(*pointerFromInteger<MINMAXINFO*>(lParam)); return 0;
        case WM_SIZING: {
            if (!rules_) break;
            auto& proposed = *pointerFromInteger<RECT*>(lParam);
            const double s = scale();
            const Size size =
                rules_->willResize({(proposed.right - proposed.left) / s, (proposed.bottom - proposed.top) / s});
            const LONG width = std::lround(size.width * s);
            const LONG height = std::lround(size.height * s);
            // The edge being dragged moves; the opposite one stays.
            if (wParam == WMSZ_LEFT || wParam == WMSZ_TOPLEFT || wParam == WMSZ_BOTTOMLEFT) {
                proposed.left = proposed.right - width;
            } else {
                proposed.right = proposed.left + width;
            }
            if (wParam == WMSZ_TOP || wParam == WMSZ_TOPLEFT || wParam == WMSZ_TOPRIGHT) {
                proposed.top = proposed.bottom - height;
            } else {
                proposed.bottom = proposed.top + height;
            }
            return TRUE;
        }
        case WM_MOVE:
        case WM_SIZE: reportFrame(); return 0;
        case WM_DPICHANGED: {
            const auto* suggested = pointerFromInteger<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            if (rules_) rules_->didChangeScreen();
            if (screensChanged) screensChanged();
            return 0;
        }
        case WM_DISPLAYCHANGE:
        case WM_SETTINGCHANGE:
            if (message == WM_SETTINGCHANGE && wParam != SPI_SETWORKAREA) break;
            if (screensChanged) screensChanged();
            break;
        case WM_ERASEBKGND: return 1;  // the canvas covers every pixel
        case WM_PAINT: {
            // The system asks too (the window shows, say).
            PAINTSTRUCT asked{};
            BeginPaint(window_, &asked);
            EndPaint(window_, &asked);
            addDirty(asked.rcPaint);
            return 0;
        }
        case paintMessage: paint(); return 0;
        case WM_CLOSE:
            // Hidden, never destroyed: the window comes back with its frame.
            surface_->close();
            return 0;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace peakwell::win32
