#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/meters/meter_model.hpp"
#include "core/platform/cancellable.hpp"
#include "core/shell/viewer_context_menu.hpp"
#include "core/shell/viewer_menu_content.hpp"

class QLabel;
class QVBoxLayout;

namespace peakwell::ui {

class FontCatalog;
class ViewerMenuPageColumn;
class ViewerMenuRowButton;

// The meter window's context popover: a dark pop-up of fixed size next to
// the click, with the connection status on top, the groups and commands on
// the left and the chosen page on the right. It draws the core's content
// and passes clicks and pointer movement to its rows; it redraws whenever
// the content reports a change. A click elsewhere or Escape closes it; it
// goes away once closed, and tells the content so.
class ViewerContextMenuPopover final : public QWidget {
    Q_OBJECT

public:
    // Opens the popover for a click at `positionInWindow` (the window's own
    // coordinates: top-left origin, y down) in the meter window `window`,
    // closing the one opened before. The model and the fonts must outlive it.
    // Answers the new popover, which deletes itself when it closes.
    static ViewerContextMenuPopover* open(ViewerContextMenu& menu, MeterModel& model, const FontCatalog& fonts,
                                          QWidget& window, QPoint positionInWindow);

    ViewerContextMenuPopover(std::shared_ptr<ViewerMenuContent> content, MeterModel& model, const FontCatalog& fonts,
                             QWidget* parent = nullptr);
    ~ViewerContextMenuPopover() override;

    // Shows the popover beside the global point `anchor`, towards its right,
    // kept on that point's screen.
    void popUp(QPoint anchor);

    const std::shared_ptr<ViewerMenuContent>& content() const { return content_; }
    // Puts the keyboard focus on the row of the page shown (for a popover
    // opened from the keyboard, so a screen reader starts from there).
    void focusShownPageRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void presentMainColumn(const std::vector<std::vector<ViewerMenuRow>>& sections);
    bool sameMainRows(const std::vector<std::vector<ViewerMenuRow>>& sections) const;
    QWidget* divider(Qt::Orientation orientation, int padding);
    // Tab runs down the left column, then down the page.
    void orderKeyboardFocus();

    std::shared_ptr<ViewerMenuContent> content_;
    const FontCatalog& fonts_;
    QLabel* header_;
    QWidget* mainColumn_;
    QVBoxLayout* mainLayout_;
    std::vector<std::vector<ViewerMenuRowButton*>> mainRows_;
    ViewerMenuPageColumn* page_;
    bool refreshPending_ = false;
    // Declared last: ends the subscription before the widgets it refreshes go.
    Cancellable changes_;
};

}  // namespace peakwell::ui
