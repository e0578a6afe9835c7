/*
 * Translates Qt's mouse, key, move, resize, focus, hide and close events into calls on the window
 * rules, and leaves to Qt what they do not handle. Mouse events come in through a filter on the
 * content's widget tree, key events through the key handlers; both meet in route, which converts
 * them with windowEvent and, on Wayland, first offers a background press to the compositor. Moves
 * and resizes meet in reportFrame, which compares the frame with the last one it saw. Until attach
 * sets rules_, nothing is forwarded.
 */
#include "qt/window/meter_window_widget.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "core/shell/meter_window.hpp"
#include "qt/window/screen_coordinates.hpp"

namespace peakwell::ui {
namespace {

std::uint32_t modifierFlags(Qt::KeyboardModifiers modifiers) {
    // Qt already maps the platform's shortcut key to ControlModifier (Ctrl
    // here, Command on a Mac) and the other one to MetaModifier.
    std::uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= WindowEvent::shift;
    if (modifiers & Qt::MetaModifier) flags |= WindowEvent::control;
    if (modifiers & Qt::AltModifier) flags |= WindowEvent::option;
    if (modifiers & Qt::ControlModifier) flags |= WindowEvent::command;
    return flags;
}

std::string charactersIgnoringModifiers(const QKeyEvent& event) {
    // Letters and digits come from the key code because text() changes with the modifiers: Ctrl+C
    // can yield a control character there, while Key_C is Key_A + 2 and gives "c".
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    return event.text().toLower().toStdString();
}

// The modifier a key is, if it is one (the modifiers a release reports
// still include the key being let go).
Qt::KeyboardModifiers modifierOfKey(int key) {
    switch (key) {
        case Qt::Key_Control: return Qt::ControlModifier;
        case Qt::Key_Shift: return Qt::ShiftModifier;
        case Qt::Key_Alt: return Qt::AltModifier;
        case Qt::Key_Meta: return Qt::MetaModifier;
        default: return Qt::NoModifier;
    }
}

bool isWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

MeterWindowWidget::MeterWindowWidget(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), surface_(*this) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // macOS hides tool windows while their program is not the active one;
    // the meters stay in view beside the mixer (read on macOS only).
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setWindowTitle(QStringLiteral("Peakwell"));
    setObjectName(QStringLiteral("meterWindow"));
    setFocusPolicy(Qt::StrongFocus);
    surface_.willClose = [this] {
        if (rules_) rules_->willClose();
    };
    // The keyboard focus as the window system has it: QWidget's own notion
    // of an active window counts a tool window without a parent as active
    // whatever has the focus.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        // A null focus means that it left the program, which counts as a loss too. The signal also
        // fires when the focus moves between two other windows, so didLoseFocus can arrive several
        // times in a row.
        if (rules_ && focus != windowHandle()) rules_->didLoseFocus();
    });
}

MeterWindowWidget::~MeterWindowWidget() = default;

void MeterWindowWidget::attach(MeterWindow& rules, QWidget& content) {
    rules_ = &rules;
    content_ = &content;
    content.setParent(this);
    content.setGeometry(rect());
    watchChildren(&content);
}

// Installs the event filter on the object and, recursively, on its child widgets, stopping at
// children that are windows of their own. The object must be a widget, as the cast relies on it. A
// second call for the same object does not filter its events twice, since Qt moves an installed
// filter instead of adding it again.
void MeterWindowWidget::watchChildren(QObject* object) {
    if (object != content_ && static_cast<QWidget*>(object)->isWindow()) return;
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) watchChildren(child);
    }
}

std::optional<WindowEvent> MeterWindowWidget::windowEvent(const QEvent& event, const Rect& frame) {
    WindowEvent result;
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            const auto& mouse = static_cast<const QMouseEvent&>(event);
            const bool press = event.type() != QEvent::MouseButtonRelease && event.type() != QEvent::MouseMove;
            if (event.type() == QEvent::MouseMove) {
                // A move has no button of its own, so the held buttons decide: hovering and drags
                // without the left button yield nothing.
                if (!(mouse.buttons() & Qt::LeftButton)) return std::nullopt;
                result.type = WindowEvent::Type::leftMouseDragged;
            } else if (mouse.button() == Qt::LeftButton) {
                result.type = press ? WindowEvent::Type::leftMouseDown : WindowEvent::Type::leftMouseUp;
            } else if (mouse.button() == Qt::RightButton) {
                result.type = press ? WindowEvent::Type::rightMouseDown : WindowEvent::Type::rightMouseUp;
            } else {
                return std::nullopt;
            }
            result.modifierFlags = modifierFlags(mouse.modifiers());
            // The screen position is used because the event may come from a nested widget with
            // local coordinates of its own. With a primary screen 1080 high at y 0, a pointer at
            // Qt (500, 300) becomes (500, 780); in a frame at (400, 700) that is (100, 80) from
            // the bottom-left corner.
            const Point pointer = ScreenCoordinates::current().toCore(mouse.globalPosition());
            result.locationInWindow = {pointer.x - frame.x, pointer.y - frame.y};
            // Qt gives the second press of a double-click its own event type, so only that press
            // counts 2; the releases and drags around it count 1.
            result.clickCount = event.type() == QEvent::MouseButtonDblClick ? 2 : 1;
            return result;
        }
        case QEvent::KeyPress: {
            const auto& key = static_cast<const QKeyEvent&>(event);
            const bool menuKey =
                key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
            result.type = menuKey ? WindowEvent::Type::contextMenuKey : WindowEvent::Type::keyDown;
            result.modifierFlags = modifierFlags(key.modifiers());
            result.charactersIgnoringModifiers = charactersIgnoringModifiers(key);
            result.modifierKey = modifierFlags(modifierOfKey(key.key()));
            return result;
        }
        case QEvent::KeyRelease: {
            const auto& key = static_cast<const QKeyEvent&>(event);
            // A held key can repeat as pairs of release and press; dropping the repeated releases
            // leaves one keyUp, for when the key is really let go.
            if (key.isAutoRepeat()) return std::nullopt;
            result.type = WindowEvent::Type::keyUp;
            // Letting go of Shift while Ctrl is down can report both; masking Shift out leaves
            // command in modifierFlags and puts shift in modifierKey.
            result.modifierFlags = modifierFlags(key.modifiers() & ~modifierOfKey(key.key()));
            result.charactersIgnoringModifiers = charactersIgnoringModifiers(key);
            result.modifierKey = modifierFlags(modifierOfKey(key.key()));
            return result;
        }
        default: return std::nullopt;
    }
}

bool MeterWindowWidget::route(QEvent* event) {
    if (!rules_) return false;
    const auto routed = windowEvent(*event, surface_.frame());
    if (!routed) return false;
    // A press the compositor takes is kept from the rules, so they do not start a drag of their
    // own. If the gesture does not start, the press goes on to them.
    if (isWayland() && startSystemGesture(*routed)) return true;
    return rules_->sendEvent(*routed) == EventRoute::handled;
}

// Wayland lets no program place its own windows: a background drag or an
// edge drag is handed to the compositor, which still honours the minimum
// and maximum sizes.
bool MeterWindowWidget::startSystemGesture(const WindowEvent& event) {
    if (event.type != WindowEvent::Type::leftMouseDown || event.controlHeld() || event.clickCount != 1) return false;
    QWindow* window = windowHandle();
    if (!window) return false;
    const Rect frame = surface_.frame();
    // The control frames are compared with y measured down from the top, so the pointer is
    // flipped: in a frame 200 high, 180 from the bottom becomes 20 from the top. hitEdges below
    // takes the unflipped point.
    const Point content{event.locationInWindow.x, frame.height - event.locationInWindow.y};
    for (const Rect& control : rules_->controlFrames()) {
        if (content.x >= control.minX() && content.x <= control.maxX() && content.y >= control.minY() &&
            content.y <= control.maxY()) {
            return false;
        }
    }
    const ResizeEdges edges = MeterWindow::hitEdges(event.locationInWindow, frame.size());
    if (edges.empty()) return window->startSystemMove();
    Qt::Edges qtEdges;
    if (edges.contains(ResizeEdges::left)) qtEdges |= Qt::LeftEdge;
    if (edges.contains(ResizeEdges::right)) qtEdges |= Qt::RightEdge;
    if (edges.contains(ResizeEdges::bottom)) qtEdges |= Qt::BottomEdge;
    if (edges.contains(ResizeEdges::top)) qtEdges |= Qt::TopEdge;
    return window->startSystemResize(qtEdges);
}

bool MeterWindowWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Popups of the content (a control's menu) are windows of their
            // own: their clicks are theirs.
            if (static_cast<QWidget*>(watched)->window() == this && route(event)) return true;
            break;
        case QEvent::ChildAdded: {
            auto* child = static_cast<QChildEvent*>(event)->child();
            // The new child gets the filter too, so widgets added to it later are caught in the
            // same way.
            if (child->isWidgetType()) watchChildren(child);
            break;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void MeterWindowWidget::keyReleaseEvent(QKeyEvent* event) {
    if (route(event)) return;
    QWidget::keyReleaseEvent(event);
}

void MeterWindowWidget::keyPressEvent(QKeyEvent* event) {
    if (route(event)) return;
    // Reached only if the rules left the key alone. The keypad flag is masked out so that the
    // keypad's comma works as well; an extra modifier such as Shift still rules the shortcut out.
    if (event->key() == Qt::Key_Comma && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        emit settingsRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeterWindowWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (rules_) rules_->didHide();
}

void MeterWindowWidget::reportFrame() {
    if (!rules_) return;
    const Rect frame = surface_.frame();
    const std::optional<Rect> before = knownFrame_;
    // Stored before the rules are called, so a frame change they make in response is compared with
    // this one. The first frame seen is only recorded.
    knownFrame_ = frame;
    if (!before) return;
    // Size wins over position: dragging the left edge from x 100, width 300 to x 80, width 320
    // changes both and reports one didResize. A further Qt event with the same frame reports
    // nothing.
    if (before->size() != frame.size()) {
        rules_->didResize();
    } else if (before->origin() != frame.origin()) {
        rules_->didMove();
    }
}

void MeterWindowWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    reportFrame();
}

void MeterWindowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The content is fitted first, so it already has its new size when the rules hear of the
    // resize.
    if (content_) content_->setGeometry(rect());
    reportFrame();
}

void MeterWindowWidget::closeEvent(QCloseEvent* event) {
    // Hidden, never destroyed: the window comes back with its frame.
    event->ignore();
    surface_.close();
}

}  // namespace peakwell::ui
