#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

#include "core/display/meter_deck_layout.hpp"
#include "core/display/meter_panel.hpp"
#include "core/display/meter_panel_picture.hpp"
#include "qt/panel/display_list_painter.hpp"
#include "qt/platform/direct_window_painter.hpp"

class QMenu;
class QToolButton;

namespace peakwell {
class MeterFeed;
class MeterModel;
}  // namespace peakwell

namespace peakwell::ui {

class ChangeSignal;
class FontCatalog;

// The whole content of the meter window: paints the picture the core
// composes for the model, the readings and its size. A change of the model
// or of the size lays the panel out again (and reports its control and
// group frames to the model); new readings only recompose the strips and
// repaint those that changed. With no group visible it hosts the
// "View Channels" button.
//
// New readings are painted in the turn that brought them: the feed's
// change recomposes the strips and the region that changed is painted and
// flushed at once, one paint per changed frame and none for a frame whose
// picture is the same, with no further turn of the event loop in between.
// Where the window allows, only the strips' changed parts are painted and
// handed to the display server, past Qt's repaint (DirectWindowPainter).
class MeterPanelWidget final : public QWidget {
    Q_OBJECT

public:
    MeterPanelWidget(MeterModel& model, MeterFeed& feed, const FontCatalog& fonts, QWidget* parent = nullptr);
    ~MeterPanelWidget() override;

    const MeterPanelPicture& picture() const { return picture_; }
    // Absent until the panel first has no group to show.
    QToolButton* viewChannelsButton() const { return viewChannelsButton_; }

signals:
    // The picture was composed anew for the model and the size: what it
    // holds may have come or gone.
    void laidOut();
    // Only the strips' values were recomposed.
    void stripsRefreshed();
    // `region` of the panel was painted anew, by Qt or past it.
    void painted(const QRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintFixedLayer(QSize pixels, qreal scale);
    // The kept fixed layer under `dirty`, and the values over it.
    void paintRegion(QPainter& painter, const QRegion& dirty);
    void layOut();
    void refreshStrips();
    void placeViewChannelsButton();
    // Makes the button on first need, so a panel that always shows groups
    // never pays for its style sheet; answers whether it was made just now.
    bool makeViewChannelsButton();
    // The picture for the model, the readings and the size, with the
    // button's own size once the picture holds the button.
    MeterPanelPicture compose();
    Size panelSize() const;

    MeterModel& model_;
    MeterFeed& feed_;
    const FontCatalog& fonts_;
    DisplayListPainter painter_;
    MeterPanel::Options options_;
    std::optional<MeterDeckLayout> layout_;
    bool stacked_ = false;
    MeterPanelPicture picture_;
    // What the values do not change, painted once per layout at the
    // screen's pixel ratio and copied under every repaint.
    QImage fixedLayer_;
    bool fixedLayerStale_ = true;
    ChangeSignal* modelChanged_;
    // Set as soon as the model announces a change, cleared by the layout
    // that follows on the next turn: until then the strips are not
    // recomposed against a layout made for the model as it was.
    bool layoutStale_ = true;
    Cancellable modelWillChange_;
    Cancellable feedChanges_;
    QToolButton* viewChannelsButton_ = nullptr;
    QMenu* viewChannelsMenu_ = nullptr;
    DirectWindowPainter direct_{*this};
    // The rectangles of the last frame's changed parts (kept to reuse their room).
    std::vector<QRect> changedParts_;
};

}  // namespace peakwell::ui
