/*
 * Folds a burst of announcements into one queued signal.
 */
#include "qt/platform/change_signal.hpp"

#include <QMetaObject>
#include <QPointer>

namespace peakwell::ui {

ChangeSignal::ChangeSignal(const ObjectWillChange& source, QObject* parent) : QObject(parent) {
    subscription_ = source.subscribe([this] {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal goes out, so an announcement made by a slot queues
                // another turn instead of being dropped.
                pending_ = false;
                emit changed();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace peakwell::ui
