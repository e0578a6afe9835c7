/*
 * Timers and socket watches become children of one context object, whose destruction ends them
 * along with the queued posts. The timer and watch calls funnel into startTimer() or watch(),
 * which return a token that disconnects its object and deletes it later, if it still exists.
 */
#include "qt/platform/qt_main_loop.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace peakwell::ui {
namespace {

int milliseconds(double seconds) {
    // The negated test also catches NaN, for which `seconds <= 0` would be false.
    if (!(seconds > 0)) return 0;
    // Rounding up keeps 0.0004 s at 1 ms instead of 0. The cap comes before the cast, since
    // converting a double beyond the range of int is undefined.
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2147483647.0));
}

// Ends a Qt object owned by a token. The object may already be gone with
// the loop's context (a token outliving the loop).
template <class T>
Cancellable deleting(T* object) {
    QPointer<T> guarded(object);
    return Cancellable([guarded] {
        if (guarded) {
            // Disconnecting stops callbacks at once, while the deferred deletion lets a callback
            // cancel its own timer.
            guarded->disconnect();
            guarded->deleteLater();
        }
    });
}

}  // namespace

QtMainLoop::QtMainLoop() : context_(std::make_unique<QObject>()) {}

QtMainLoop::~QtMainLoop() = default;

void QtMainLoop::post(std::function<void()> work) {
    // Queued even when called on the loop's own thread, so `work` never runs inside post().
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

Cancellable QtMainLoop::runAfter(double seconds, std::function<void()> work) {
    return startTimer(seconds, false, std::move(work));
}

Cancellable QtMainLoop::repeatEvery(double seconds, std::function<void()> work) {
    return startTimer(seconds, true, std::move(work));
}

Cancellable QtMainLoop::startTimer(double seconds, bool repeating, std::function<void()> work) {
    auto* timer = new QTimer(context_.get());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(milliseconds(seconds));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeating, work = std::move(work)] {
        if (!repeating) timer->disconnect();  // a one-shot never runs twice, even if restarted
        work();
    });
    timer->start();
    // A one-shot that has fired stays as a stopped timer until this token is cancelled or the
    // context goes.
    return deleting(timer);
}

Cancellable QtMainLoop::watchReadable(int fd, std::function<void()> ready) {
    return watch(fd, false, std::move(ready));
}

Cancellable QtMainLoop::watchWritable(int fd, std::function<void()> ready) { return watch(fd, true, std::move(ready)); }

Cancellable QtMainLoop::watch(int fd, bool writable, std::function<void()> ready) {
    auto* notifier = new QSocketNotifier(fd, writable ? QSocketNotifier::Write : QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [ready = std::move(ready)] { ready(); });
    notifier->setEnabled(true);
    return Cancellable([guarded = QPointer<QSocketNotifier>(notifier)] {
        if (guarded) {
            // Disabled at once: the descriptor may be closed right after.
            guarded->setEnabled(false);
            guarded->disconnect();
            guarded->deleteLater();
        }
    });
}

}  // namespace peakwell::ui
