#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <string>

#include "connection_window_fixture.hpp"

namespace peakwell::ui {
namespace {

class ConnectionWindowTest : public ConnectionWindowFixture {
protected:
    // The brightest pixel of a label as the window draws it, its background included.
    int brightestPixel(const char* label) {
        const QLabel& shown = child<QLabel>(label);
        const QImage image = window().grab(QRect(shown.mapTo(&window(), QPoint()), shown.size())).toImage();
        int brightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) brightest = std::max(brightest, image.pixelColor(x, y).lightness());
        }
        return brightest;
    }
};

TEST_F(ConnectionWindowTest, FirstShowingCentresTheWindowOnItsScreen) {
    controller->showHelp();
    const QRect available = window().screen()->availableGeometry();
    // The whole window, its frame included, sits in the middle of the screen's free area.
    EXPECT_LE((window().frameGeometry().center() - available.center()).manhattanLength(), 1);
}

TEST_F(ConnectionWindowTest, ClosingHidesTheWindowAndTheNextShowingReusesItWhereItWas) {
    controller->showSettings();
    QWidget* first = &window();
    type(child<QLineEdit>("listenPortField"), QStringLiteral("9100"));
    window().move(30, 40);
    const QPoint moved = window().pos();

    // Nor is it the program's last window closing, which would end the
    // program, even with no other window on screen. Qt tells of that only
    // inside its event loop: the close runs there, the loop ends right after.
    int lastWindowClosings = 0;
    const QMetaObject::Connection counting =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { ++lastWindowClosings; });
    QTimer::singleShot(0, &window(), [&] {
        window().close();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QApplication::exec();
    QObject::disconnect(counting);
    EXPECT_EQ(lastWindowClosings, 0);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(controller->isWindowVisible());
    EXPECT_TRUE(applied.empty());

    controller->showSettings();
    EXPECT_EQ(&window(), first);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().pos(), moved);
    // Hidden edits are gone: the page shows the stored preferences again.
    EXPECT_TRUE(waitFor([&] { return child<QLineEdit>("listenPortField").text() == QStringLiteral("9001"); }));

    child<QPushButton>("settingsDoneButton").click();
    EXPECT_FALSE(window().isVisible());
}

TEST_F(ConnectionWindowTest, TheWindowIsFixedInSizeAboveOtherWindowsAndDark) {
    controller->showHelp();
    const Qt::WindowFlags flags = window().windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window().minimumSize(), window().maximumSize());

    // Dark background, light text, secondary text dimmer but readable.
    struct Page {
        const char* name;
        const char* text;
        const char* secondaryText;
    };
    for (const Page page :
         {Page{"helpPage", "helpStep1", "helpCompatibility"}, Page{"settingsPage", "hostLabel", "hostHint"}}) {
        SCOPED_TRACE(page.name);
        if (page.name == std::string("settingsPage")) controller->showSettings();
        ASSERT_TRUE(waitFor([&] { return child<QWidget>(page.name).isVisible(); }));
        const QImage image = window().grab().toImage();
        EXPECT_EQ(image.size(), window().size() * window().devicePixelRatioF());
        EXPECT_LT(image.pixelColor(4, 4).lightness(), 64);
        EXPECT_LT(image.pixelColor(image.width() / 2, image.height() - 4).lightness(), 64);
        EXPECT_GT(brightestPixel(page.text), 200);
        EXPECT_GT(brightestPixel(page.secondaryText), 110);
        EXPECT_LT(brightestPixel(page.secondaryText), 180);
    }

    // The language list pops up in a window of its own, dark as well.
    controller->showHelp();
    auto& picker = child<QComboBox>("helpLanguagePicker");
    ASSERT_TRUE(waitFor([&] { return picker.isVisible(); }));
    picker.showPopup();
    QWidget* list = picker.view()->window();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
    const QImage popup = list->grab().toImage();
    EXPECT_LT(popup.pixelColor(popup.width() - 3, popup.height() - 3).lightness(), 64);
    picker.hidePopup();
}

}  // namespace
}  // namespace peakwell::ui
