#include "qt/opacity/viewer_opacity_widget.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QToolButton>

#include "core/meters/meter_model.hpp"
#include "core/platform/settings_store.hpp"
#include "qt/platform/font_catalog.hpp"

namespace peakwell::ui {
namespace {

// The locale the widget is made in decides how the percentage is written.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

class ViewerOpacityWidgetTest : public ::testing::Test {
protected:
    SettingsStore defaults;
    MeterModel model{defaults, MeterTextWidths{33, 4.7, 9.1}};
    FontCatalog fonts{96};
};

TEST_F(ViewerOpacityWidgetTest, SliderRunsFromThirtyToOneHundredInWholePercentAndDrivesTheModel) {
    ViewerOpacityWidget widget(model, fonts);
    QSlider& slider = *widget.slider();
    EXPECT_EQ(slider.minimum(), 30);
    EXPECT_EQ(slider.maximum(), 100);
    EXPECT_EQ(slider.singleStep(), 1);
    EXPECT_EQ(slider.value(), 100);

    // Every move reaches the model at once, as while dragging.
    slider.setSliderDown(true);
    slider.setValue(64);
    EXPECT_DOUBLE_EQ(model.viewerOpacity(), 0.64);
    slider.setValue(30);
    EXPECT_DOUBLE_EQ(model.viewerOpacity(), 0.3);
    slider.setSliderDown(false);

    widget.resetButton()->click();
    EXPECT_DOUBLE_EQ(model.viewerOpacity(), 1.0);
    EXPECT_EQ(slider.value(), 100);
    EXPECT_EQ(widget.resetButton()->text(), QStringLiteral("Reset to 100%"));

    // A change made elsewhere moves the slider.
    model.setViewerOpacity(0.5);
    EXPECT_EQ(slider.value(), 50);
}

TEST_F(ViewerOpacityWidgetTest, PercentageIsWrittenTheWayTheLocaleWritesIt) {
    struct Case {
        const char* locale;
        const char* at85;
        const char* at40;
    };
    // German and French put a no-break space before the sign; Turkish puts the sign first.
    for (const Case& c : {Case{"en_US", "85%", "40%"}, Case{"de_DE", "85\u00a0%", "40\u00a0%"},
                          Case{"fr_FR", "85\u00a0%", "40\u00a0%"}, Case{"tr_TR", "%85", "%40"}}) {
        SCOPED_TRACE(c.locale);
        const LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
        model.setViewerOpacity(0.85);
        ViewerOpacityWidget widget(model, fonts);
        EXPECT_EQ(widget.valueLabel()->text().toStdString(), c.at85);
        widget.slider()->setValue(40);
        EXPECT_EQ(widget.valueLabel()->text().toStdString(), c.at40);
    }
}

}  // namespace
}  // namespace peakwell::ui
