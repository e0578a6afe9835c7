/*
 * Builds a window, a meter model and a context menu around a listener that does nothing, then lets
 * tests drive the popover as a user would: open it, find its rows, hover over them and press
 * Escape. Changes of the pin state and menu commands end up in `log`, so a test can compare what
 * happened and in which order. Effects that need the event loop arrive while `waitFor` turns it.
 * The popover works on the fixture's own objects and therefore has to be gone before they are.
 */
#include "popover_fixture.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <stdexcept>

#include "core/osc/osc_receive_listener.hpp"
#include "core/platform/settings_store.hpp"

namespace peakwell::ui {
namespace {

// The monitor's listener, without a socket: these tests need no network.
class SilentListener final : public OSCReceiveListener {
public:
    // Both handlers are dropped, so the monitor hears of no datagram and no change of state from
    // its listener.
    void start(std::uint16_t, std::string, OSCUDPListener::DatagramHandler, OSCUDPListener::StateHandler) override {}
    void stop() override {}
    void requestFaderSnapshot(const OSCFaderRequest&, std::uint16_t) override {}
};

constexpr double groupWidth = 100;
constexpr double panelHeight = 200;

}  // namespace

PopoverFixture::PopoverFixture()
    : model(std::make_unique<MeterModel>(defaults, MeterTextWidths{33, 4.7, 9.1})),
      monitor(OSCReceiveMonitor::create(loop, std::make_shared<SilentListener>())) {
    std::vector<MeterGroupFrame> frames;
    double x = 0;
    // The groups lie edge to edge: with three of them x takes 0, 100 and 200 and ends at 300,
    // which becomes the window's width.
    for (const ChannelGroup group : channel_group::allCases) {
        frames.push_back({group, {x, 0, groupWidth, panelHeight}});
        x += groupWidth;
    }
    model->setMeterGroupFrames(frames);
    window.resize(static_cast<int>(x), static_cast<int>(panelHeight));

    // The callbacks hold `this` and read `statusTitle` at each call, so a test can change the
    // status after the menu is made.
    menu = std::make_unique<ViewerContextMenu>(
        loop, *model, monitor,
        ViewerContextMenu::Callbacks{
            .connectionStatus = [this] { return statusTitle; },
            .closeViewer = [this] { logCommand("closeViewer"); },
            .showConnectionSettings = [this] { logCommand("showConnectionSettings"); },
            .showConnectionHelp = [this] { logCommand("showConnectionHelp"); },
            // The popover as a desktop with a tray shows it: the program's own rows.
            .isStatusItemShown = [] { return true; },
        });
    // The first value is the state at subscription; dropping it keeps the log empty until a test
    // changes the pinning.
    pinning_ = model->pinned().stream().dropFirst().sink(
        [this](const bool& pinned) { log.emplace_back(pinned ? "pinned" : "unpinned"); });
}

// This runs before the members are destroyed: the popover was given the menu, model, fonts and
// window, so it has to go first. If a test has already closed it, the wait ends at once.
PopoverFixture::~PopoverFixture() {
    if (popover) popover->close();
    waitFor([this] { return closed(); });
}

// The suffix makes the order testable: a command that runs too early logs "closeViewer while open"
// in place of "closeViewer".
void PopoverFixture::logCommand(const char* name) {
    log.push_back(std::string(name) + (popover && popover->isVisible() ? " while open" : ""));
}

// A failed assertion leaves only this function, and the calling test goes on. `popover` is
// overwritten, so a test that still needs the earlier one keeps its own pointer.
void PopoverFixture::openAt(QPoint position) {
    popover = ViewerContextMenuPopover::open(*menu, *model, fonts, window, position);
    ASSERT_TRUE(waitFor([this] { return popover && popover->isVisible(); }));
}

// Relies on the enum's values following the order in which the constructor lays out the frames:
// value 1 gives 100 * 1 + 50 = 150 across and 100 down.
QPoint PopoverFixture::over(ChannelGroup group) {
    const int index = static_cast<int>(group);
    return {static_cast<int>(groupWidth * index + groupWidth / 2), static_cast<int>(panelHeight / 2)};
}

// Throws because a reference cannot say "none"; GoogleTest counts an exception that leaves the
// test body as a failure.
QWidget& PopoverFixture::child(const char* name) const {
    QWidget* found = popover ? popover->findChild<QWidget*>(QString::fromUtf8(name)) : nullptr;
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
}

// Rows carry their title as object name, so the text has to match exactly, dashes and ellipses
// included.
ViewerMenuRowButton& PopoverFixture::rowIn(const char* column, const char* title) const {
    auto* found = child(column).findChild<ViewerMenuRowButton*>(QString::fromUtf8(title));
    if (!found) throw std::runtime_error(std::string("no row ") + title + " in " + column);
    return *found;
}

ViewerMenuRowButton& PopoverFixture::mainRow(const char* title) const { return rowIn("mainColumn", title); }
ViewerMenuRowButton& PopoverFixture::pageRow(const char* title) const { return rowIn("pageColumn", title); }

QString PopoverFixture::pageTitle() const {
    auto& title = static_cast<QLabel&>(child("pageTitle"));
    return title.isVisible() ? title.text() : QString();
}

// The event goes straight to the row and is handled before the call returns; the real pointer does
// not move.
void PopoverFixture::enter(QWidget& row) {
    const QPointF middle = QRectF(row.rect()).center();
    QEnterEvent event(middle, middle, row.mapToGlobal(middle));
    QApplication::sendEvent(&row, &event);
}

void PopoverFixture::leave(QWidget& row) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&row, &event);
}

void PopoverFixture::pressEscape() const {
    // Key events go to the open pop-up's focus widget, else the pop-up.
    QWidget* target = popover->focusWidget() ? popover->focusWidget() : popover.data();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// The condition is tested before the clock, so one that already holds succeeds without turning the
// loop.
bool PopoverFixture::waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents leaves deleteLater requests alone when no event loop is running. Without
        // this line a popover waiting for its deferred deletion would stay alive and `closed()`
        // would stay false.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void PopoverFixture::snapshot(const char* name) const {
    const QByteArray folder = qgetenv("PEAKWELL_SNAPSHOT_DIR");
    if (folder.isEmpty() || !popover) return;
    popover->grab().save(QString::fromUtf8(folder) + QStringLiteral("/") + QString::fromUtf8(name) +
                         QStringLiteral(".png"));
}

}  // namespace peakwell::ui
