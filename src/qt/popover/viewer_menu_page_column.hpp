#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "core/meters/meter_model.hpp"
#include "core/shell/viewer_menu_page.hpp"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace peakwell::ui {

class FontCatalog;
class ViewerMenuRowButton;

// The right column of the context popover: the page's title and rows (the
// group visibility list, or a group's channel choices in a scrolling list
// that opens with the current count centred), or the opacity control.
//
// A new page replaces the column's content; the same page presented again
// only updates its rows (check marks), so the list keeps where it was
// scrolled to.
class ViewerMenuPageColumn final : public QWidget {
    Q_OBJECT

public:
    ViewerMenuPageColumn(MeterModel& model, const FontCatalog& fonts, QWidget* parent = nullptr);

    void present(const ViewerMenuPage& page);
    // The column's widgets that the Tab key reaches, top to bottom.
    std::vector<QWidget*> keyboardOrder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool sameRows(const ViewerMenuPage& page) const;
    void rebuild(const ViewerMenuPage& page);
    QWidget* rowList(const std::vector<ViewerMenuRow>& rows, double spacing);
    QWidget* scrollingRowList(const std::vector<ViewerMenuRow>& rows);
    // Scrolls the channel choices so the pending row is in the middle, once
    // the list has its size.
    void centrePendingChoice();

    MeterModel& model_;
    const FontCatalog& fonts_;
    QVBoxLayout* layout_;
    QLabel* title_;
    QWidget* body_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    std::vector<ViewerMenuRowButton*> rows_;
    std::optional<ViewerMenuNavigation::Detail> detail_;
    // Index of the row to centre when the list is first laid out.
    std::optional<int> pendingCentre_;
};

}  // namespace peakwell::ui
