#pragma once

#include <QObject>

#include "core/platform/cancellable.hpp"
#include "core/platform/published.hpp"

namespace peakwell::ui {

// Re-emits a core object's "will change" announcement as a Qt signal once
// the change has happened: `changed()` fires on the next turn of the event
// loop, once however many announcements came before it.
class ChangeSignal final : public QObject {
    Q_OBJECT

public:
    ChangeSignal(const ObjectWillChange& source, QObject* parent = nullptr);

signals:
    void changed();

private:
    Cancellable subscription_;
    bool pending_ = false;
};

}  // namespace peakwell::ui
