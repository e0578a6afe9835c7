#pragma once

#include <memory>

#include "core/platform/clock.hpp"
#include "core/platform/main_loop.hpp"

class QObject;

namespace peakwell::ui {

// The program's main loop on Qt's event loop. Timers are precise QTimers on
// the main thread, so they keep firing while menus are open or a window is
// moved; descriptors are watched with QSocketNotifier; post() is safe from
// any thread (a queued invocation on the loop's context object).
//
// Create it on the thread that runs QCoreApplication::exec(), after the
// application object exists.
class QtMainLoop final : public MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    const Clock& clock() const override { return clock_; }
    void post(std::function<void()> work) override;
    Cancellable runAfter(double seconds, std::function<void()> work) override;
    Cancellable repeatEvery(double seconds, std::function<void()> work) override;
    Cancellable watchReadable(int fd, std::function<void()> ready) override;
    Cancellable watchWritable(int fd, std::function<void()> ready) override;

private:
    Cancellable startTimer(double seconds, bool repeating, std::function<void()> work);
    Cancellable watch(int fd, bool writable, std::function<void()> ready);

    SystemClock clock_;
    // Receives posted work; queued calls to it die with it.
    std::unique_ptr<QObject> context_;
};

}  // namespace peakwell::ui
