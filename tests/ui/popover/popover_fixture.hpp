#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/meters/meter_model.hpp"
#include "core/osc/osc_receive_monitor.hpp"
#include "core/platform/cancellable.hpp"
#include "core/shell/viewer_context_menu.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/platform/qt_main_loop.hpp"
#include "qt/popover/viewer_context_menu_popover.hpp"
#include "qt/popover/viewer_menu_row_button.hpp"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace peakwell::ui {

// A meter window of three side-by-side groups (input, playback, output, 100
// points wide each) with the program's context menu on the Qt main loop;
// the commands and pinning write to `log`, each command noting whether the
// popover was still on screen when it ran.
class PopoverFixture : public ::testing::Test {
protected:
    PopoverFixture();
    ~PopoverFixture() override;

    // Right-clicks the window at `position` (window coordinates) and waits
    // for the popover to be on screen.
    void openAt(QPoint position);
    // The middle of a group's meters.
    static QPoint over(ChannelGroup group);

    // A row of the left column, or of the right one; fails the test when there is none.
    ViewerMenuRowButton& mainRow(const char* title) const;
    ViewerMenuRowButton& pageRow(const char* title) const;
    // A widget of the popover by its object name; fails the test when there is none.
    QWidget& child(const char* name) const;
    // The right column's title, empty when it shows none.
    QString pageTitle() const;

    // The pointer entering and leaving a row.
    static void enter(QWidget& row);
    static void leave(QWidget& row);
    void pressEscape() const;

    // Runs the event loop until `condition` holds or a generous deadline
    // passes; answers whether it holds.
    static bool waitFor(const std::function<bool()>& condition);
    bool closed() const { return popover.isNull(); }
    // Saves the popover's picture as `name`.png in PEAKWELL_SNAPSHOT_DIR, when set.
    void snapshot(const char* name) const;

    QtMainLoop loop;
    SettingsStore defaults;
    std::unique_ptr<MeterModel> model;
    std::shared_ptr<OSCReceiveMonitor> monitor;
    std::string statusTitle = "Receiving Levels";
    std::vector<std::string> log;
    std::unique_ptr<ViewerContextMenu> menu;
    FontCatalog fonts{96};
    QWidget window;
    QPointer<ViewerContextMenuPopover> popover;

private:
    ViewerMenuRowButton& rowIn(const char* column, const char* title) const;
    void logCommand(const char* name);
    Cancellable pinning_;
};

}  // namespace peakwell::ui
