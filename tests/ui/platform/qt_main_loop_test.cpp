// The main-loop contract over Qt's event loop, the same typed tests the
// poll and virtual-time loops run in the core.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "support/main_loop_contract.hpp"
#include "qt/platform/qt_main_loop.hpp"

namespace peakwell::testing {
namespace {

struct QtLoopDriver {
    using Loop = ui::QtMainLoop;
    static bool runUntil(Loop&, const std::function<bool()>& done, double seconds) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < seconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        return done();
    }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(QtLoop, MainLoopContract, QtLoopDriver);

}  // namespace peakwell::testing
