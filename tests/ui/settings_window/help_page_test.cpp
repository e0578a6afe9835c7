/*
 * Checks the help page by showing it through the controller and reading the real widgets back by
 * object name. Expected step and note texts come from controller->helpCopy(), while titles, button
 * texts and language names are spelled out here. The controller starts with en-US unless a test
 * calls start() itself. After a language change, the page's texts are read once waitFor() has seen
 * the new title label.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>

#include "connection_window_fixture.hpp"

namespace peakwell::ui {
namespace {

using ConnectionHelpPageTest = ConnectionWindowFixture;

// Decodes the copy's std::string as UTF-8, so accented and CJK letters compare correctly with what
// a QLabel returns.
QString qt(const std::string& text) { return QString::fromStdString(text); }

TEST_F(ConnectionHelpPageTest, FirstShowingOpensTheHelpInTheUsersLanguage) {
    // Replaces the en-US controller made by the fixture's constructor. The first preference
    // carries a region, and de-CH must still end at the German copy.
    start({"de-CH", "en-US"});
    controller->showHelp();

    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().size(), QSize(476, 440));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Mit TotalMix FX verbinden"));
    EXPECT_EQ(child<QLabel>("helpTitle").text(), QStringLiteral("Mit TotalMix FX verbinden"));
    EXPECT_TRUE(child<QWidget>("helpPage").isVisible());
    EXPECT_FALSE(child<QWidget>("settingsPage").isVisible());

    const auto& picker = child<QComboBox>("helpLanguagePicker");
    QStringList names;
    for (int index = 0; index < picker.count(); ++index) names << picker.itemText(index);
    EXPECT_EQ(names, (QStringList{QStringLiteral("English"), QStringLiteral("简体中文"), QStringLiteral("Français"),
                                  QStringLiteral("Deutsch"), QStringLiteral("Italiano"), QStringLiteral("日本語"),
                                  QStringLiteral("한국어"), QStringLiteral("Português"), QStringLiteral("Español")}));
    EXPECT_EQ(picker.currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Sprache"));

    // This program is built for Linux, where the mixer runs on another
    // computer and the help leads with the network setup.
    const ConnectionHelpCopy& copy = controller->helpCopy();
    // Pins the copy to German and Linux first; the label checks below compare against it and would
    // otherwise accept any language.
    EXPECT_EQ(copy, connection_help_language::copy(ConnectionHelpLanguage::german, HostPlatform::gnuLinux));
    EXPECT_EQ(shownText(child<QLabel>("helpCompatibility")), qt(copy.compatibility));
    const char* numbers[] = {"helpStepNumber1", "helpStepNumber2", "helpStepNumber3"};
    const char* steps[] = {"helpStep1", "helpStep2", "helpStep3"};
    for (int index = 0; index < 3; ++index) {
        // Index 0 must read "1.", index 2 "3.".
        EXPECT_EQ(shownText(child<QLabel>(numbers[index])), QString::number(index + 1) + QLatin1Char('.'));
        EXPECT_EQ(shownText(child<QLabel>(steps[index])), qt(copy.steps[static_cast<std::size_t>(index)]));
        EXPECT_TRUE(child<QLabel>(steps[index]).wordWrap());
    }
    EXPECT_EQ(shownText(child<QLabel>("helpNote")), qt(copy.note));
    EXPECT_EQ(child<QPushButton>("helpSettingsButton").text(), QStringLiteral("Verbindungseinstellungen…"));
    EXPECT_EQ(child<QPushButton>("helpDoneButton").text(), QStringLiteral("Fertig"));
}

// The closed picker shows one name; the CJK names, and the font they need,
// come into memory when the list opens, not whenever the help is shown. The
// picker is as wide as its widest name all the same.
TEST_F(ConnectionHelpPageTest, TheLanguageListLoadsItsCjkFontOnlyWhenItOpens) {
    // Looks for CJK in the paths of the files mapped into this process. The answer covers the
    // whole process, so a font still mapped from earlier code would fail the check before the
    // popup opens.
    const auto cjkFontMapped = [] {
        std::ifstream maps("/proc/self/maps");
        const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
        return text.find("CJK") != std::string::npos;
    };
    controller->showHelp();
    auto& picker = child<QComboBox>("helpLanguagePicker");
    ASSERT_TRUE(picker.isVisible());
    // Lets pending paint events run, so a font loaded by drawing the closed picker would already
    // be mapped.
    QCoreApplication::processEvents();
    EXPECT_FALSE(cjkFontMapped());

    picker.showPopup();
    QCoreApplication::processEvents();
    EXPECT_TRUE(cjkFontMapped());
    // As wide as a plain picker that measures every name would be.
    int natural = 0;
    for (int index = 0; index < picker.count(); ++index) {
        // One picker per name, with the real one's style and font; the largest hint is what the
        // widest name needs.
        QComboBox plain;
        plain.setStyle(picker.style());
        plain.setFont(picker.font());
        plain.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        plain.addItem(picker.itemText(index));
        natural = std::max(natural, plain.sizeHint().width());
    }
    EXPECT_EQ(picker.sizeHint().width(), natural);
    picker.hidePopup();
}

TEST_F(ConnectionHelpPageTest, PickingALanguageRetitlesTheWindowAndStoresTheChoice) {
    controller->showHelp();
    // Counting from 0 in the order checked above, 5 is 日本語: English 0, 简体中文 1, Français 2, Deutsch
    // 3, Italiano 4.
    child<QComboBox>("helpLanguagePicker").setCurrentIndex(5);

    EXPECT_EQ(controller->helpLanguage.get(), ConnectionHelpLanguage::japanese);
    EXPECT_EQ(defaults.stringForKey("connectionHelpLanguage"), "ja");
    EXPECT_EQ(window().windowTitle(), QStringLiteral("TotalMix FX に接続"));
    // The window title is expected at once, the label only after events have run; the checks below
    // rely on this wait.
    EXPECT_TRUE(waitFor([&] { return child<QLabel>("helpTitle").text() == QStringLiteral("TotalMix FX に接続"); }));
    EXPECT_EQ(child<QPushButton>("helpDoneButton").text(), QStringLiteral("完了"));
    EXPECT_EQ(shownText(child<QLabel>("helpStep1")), qt(controller->helpCopy().steps[0]));

    // The settings page is English and has no picker; a language set meanwhile leaves its title.
    child<QPushButton>("helpSettingsButton").click();
    controller->helpLanguage.set(ConnectionHelpLanguage::french);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Connection Settings"));
    EXPECT_TRUE(waitFor([&] { return child<QWidget>("settingsPage").isVisible(); }));
    EXPECT_FALSE(child<QComboBox>("helpLanguagePicker").isVisible());
}

TEST_F(ConnectionHelpPageTest, ReturnAndDoneHideTheWindow) {
    controller->showHelp();
    pressReturn(window());
    EXPECT_FALSE(window().isVisible());

    // Return has hidden the window, so it must be shown again before Done can be tried.
    controller->showHelp();
    ASSERT_TRUE(window().isVisible());
    child<QPushButton>("helpDoneButton").click();
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(applied.empty());
}

}  // namespace
}  // namespace peakwell::ui
