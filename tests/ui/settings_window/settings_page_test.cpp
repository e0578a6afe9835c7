/*
 * Exercises the settings page through its real widgets: tests type into fields, press Return or
 * click, then read the status line, the button, the controller's drafts, the recorded applies and
 * the stored settings. Typing changes a draft, and only an apply is expected to reach `applied`
 * and the store. Widget changes that follow a draft or diagnostics update are awaited with
 * waitFor(), as reading them earlier could show the old state. Every test reaches the page through
 * openSettings().
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "connection_window_fixture.hpp"

namespace peakwell::ui {
namespace {

// Adds short names for the page's widgets; each accessor looks its widget up anew instead of
// keeping a pointer.
class ConnectionSettingsPageTest : public ConnectionWindowFixture {
protected:
    // The settings page, reached from the help page as at the first launch.
    void openSettings() {
        controller->showHelp();
        child<QPushButton>("helpSettingsButton").click();
        // A failed ASSERT ends only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(waitFor([&] { return child<QWidget>("settingsPage").isVisible(); }));
    }

    QLineEdit& field(const char* name) { return child<QLineEdit>(name); }
    QLabel& statusLine() { return child<QLabel>("statusLine"); }
    QPushButton& applyButton() { return child<QPushButton>("applyButton"); }
    // The bottom edge of the button row in window coordinates.
    int buttonsBottom() { return applyButton().mapTo(&window(), applyButton().rect().bottomLeft()).y() + 1; }
};

TEST_F(ConnectionSettingsPageTest, SettingsButtonFillsTheFieldsFromThePreferences) {
    openSettings();

    EXPECT_EQ(window().windowTitle(), QStringLiteral("Connection Settings"));
    EXPECT_EQ(window().size(), QSize(476, 510));
    EXPECT_EQ(field("hostField").text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(field("listenPortField").text(), QStringLiteral("9001"));
    EXPECT_EQ(field("sendPortField").text(), QStringLiteral("7001"));
    EXPECT_EQ(field("faderSubmixField").text(), QStringLiteral("1"));
    EXPECT_EQ(applyButton().text(), QStringLiteral("Apply"));
    EXPECT_TRUE(applyButton().isEnabled());
    EXPECT_EQ(statusLine().text(), QStringLiteral("Opening OSC Port"));
    EXPECT_EQ(statusLine().accessibleName(), QStringLiteral("Connection status, Opening OSC Port"));
    // Showing the initial values must not store them; the key stays absent until an apply.
    EXPECT_FALSE(defaults.objectForKey(ConnectionSettingsController::listenPortKey));

    struct Row {
        const char* name;
        QString label;
        QString hint;
    };
    const Row rows[] = {
        {"host", QStringLiteral("TotalMix host"),
         QStringLiteral("Enter the address of the computer running TotalMix FX.")},
        {"listenPort", QStringLiteral("Viewer receive port"), QStringLiteral("Match TotalMix FX’s outgoing port.")},
        {"sendPort", QStringLiteral("TotalMix incoming port"),
         QStringLiteral("Optional for meters. Used to request fader values from TotalMix FX.")},
        {"faderSubmix", QStringLiteral("Input / Playback fader submix"),
         QStringLiteral("Output channel number. Use the first channel of a stereo output.")},
    };
    // Each name is a prefix of three object names: host gives hostLabel, hostHint and hostField.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name(row.name);
        EXPECT_EQ(child<QLabel>((name + "Label").c_str()).text(), row.label);
        EXPECT_EQ(child<QLabel>((name + "Hint").c_str()).text(), row.hint);
        EXPECT_EQ(field((name + "Field").c_str()).width(), 135);
    }
}

// On a desktop whose font gives its digits different widths (as many
// desktop fonts do), every field still shows each digit at one width.
TEST_F(ConnectionSettingsPageTest, FieldsShowDigitsOfEqualWidth) {
    // The desktop's font, for the window made below: Qt's generic desktop
    // names "Sans Serif", here a face with proportional digits (from
    // fonts-noto-cjk). Adding the face as an application font, and removing
    // it again, makes Qt forget the fonts it has already resolved.
    struct DesktopFont {
        // `family` is initialised before this body runs, so it holds the name found before the
        // substitution, and the destructor removes that same entry.
        DesktopFont() {
            added = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"));
            QFont::insertSubstitution(family, QStringLiteral("Noto Serif CJK SC"));
        }
        // Substitutions and application fonts are process-wide; left in place, they would change
        // the fonts of later tests.
        ~DesktopFont() {
            QFont::removeSubstitutions(family);
            QFontDatabase::removeAllApplicationFonts();
        }
        DesktopFont(const DesktopFont&) = delete;
        DesktopFont& operator=(const DesktopFont&) = delete;
        const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        int added = -1;
    };
    const DesktopFont desktop;
    ASSERT_NE(desktop.added, -1) << "no Noto Serif CJK";
    const QFontMetricsF desktopMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // With digits already of one width, the checks below would pass without showing that the field
    // evens them out.
    ASSERT_NE(desktopMetrics.horizontalAdvance(QLatin1Char('1')), desktopMetrics.horizontalAdvance(QLatin1Char('8')))
        << "the desktop's font has digits of one width already";

    openSettings();
    for (const char* name : {"hostField", "listenPortField", "sendPortField", "faderSubmixField"}) {
        SCOPED_TRACE(name);
        // The metrics of the font the field draws with.
        const QFontMetricsF metrics(field(name).font());
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit) {
            EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit;
        }
        // Whole runs of digits, in the field's pixels.
        const QFontMetrics pixels = field(name).fontMetrics();
        // Small differences add up over a run: 0.25 pixels per digit would make 2 pixels over
        // eight.
        EXPECT_EQ(pixels.horizontalAdvance(QStringLiteral("11111111")),
                  pixels.horizontalAdvance(QStringLiteral("88888888")));
    }
}

TEST_F(ConnectionSettingsPageTest, UnacceptableInputShowsWhyAndReturnDoesNothing) {
    struct Case {
        std::vector<std::pair<const char*, QString>> typed;
        QString message;
    };
    const Case cases[] = {
        {{{"listenPortField", QStringLiteral("9001")}, {"sendPortField", QStringLiteral("9001")}},
         QStringLiteral("Use different ports for the viewer and TotalMix FX on this computer.")},
        {{{"hostField", QString()}}, QStringLiteral("Enter the IPv4 address of the computer running TotalMix FX.")},
        {{{"listenPortField", QString()}}, QStringLiteral("Enter the outgoing port shown in TotalMix FX.")},
        {{{"sendPortField", QStringLiteral("70x")}}, QStringLiteral("Enter a TotalMix incoming port from 1 to 65535.")},
        {{{"faderSubmixField", QStringLiteral("25")}},
         QStringLiteral("Enter an output channel from 1 to 24 for the fader submix.")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.message.toStdString());
        // Hiding first drops the previous case's typing, so each message has a single cause. On
        // the first pass no window has been made yet.
        controller->hideWindow();
        openSettings();  // fresh drafts from the stored preferences
        for (const auto& [name, text] : each.typed) type(field(name), text);

        EXPECT_TRUE(waitFor([&] { return statusLine().text() == each.message; })) << statusLine().text().toStdString();
        EXPECT_EQ(statusLine().accessibleName(), QStringLiteral("Connection status, ") + each.message);
        EXPECT_FALSE(applyButton().isEnabled());
        // Return is tried from the last edited field and from the window itself, as either could
        // trigger an apply.
        pressReturn(field(each.typed.back().first));
        pressReturn(window());
        // Neither `applied` nor the store is reset between cases, so one stray apply fails this
        // case and those after it.
        EXPECT_TRUE(applied.empty());
        EXPECT_FALSE(defaults.objectForKey(ConnectionSettingsController::listenPortKey));
    }
}

TEST_F(ConnectionSettingsPageTest, ReturnAppliesAChangeAndTheButtonThenRestartsTheReceiver) {
    openSettings();
    type(field("listenPortField"), QStringLiteral("9100"));
    ASSERT_TRUE(waitFor([&] { return controller->listenPortDraft.get() == "9100"; }));

    pressReturn(field("listenPortField"));
    ASSERT_EQ(applied.size(), 1u);
    // The typed text becomes a number in the preferences and stays text in the store; the
    // untouched send port keeps its 7001.
    EXPECT_EQ(applied[0].listenPort, 9100);
    EXPECT_EQ(applied[0].sendPort, 7001);
    EXPECT_EQ(defaults.stringForKey(ConnectionSettingsController::listenPortKey), "9100");
    EXPECT_TRUE(waitFor([&] { return applyButton().text() == QStringLiteral("Restart Receiver"); }));
    EXPECT_TRUE(applyButton().isEnabled());
    EXPECT_TRUE(window().isVisible());

    // Nothing has changed since the apply, yet the click must hand the same preferences to the
    // change handler again.
    applyButton().click();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1], applied[0]);
}

TEST_F(ConnectionSettingsPageTest, FieldsAndDraftsFollowEachOtherWithoutMovingTheCursor) {
    openSettings();
    QLineEdit& host = field("hostField");
    // Position 3 is just after 127, so typing 0 gives 1270.0.0.1 and moves the cursor to 4.
    host.setCursorPosition(3);
    typeAtCursor(host, QStringLiteral("0"));
    EXPECT_EQ(controller->hostDraft.get(), "1270.0.0.1");
    ASSERT_TRUE(waitFor([&] {
        return statusLine().text() == QStringLiteral("Enter the IPv4 address of the computer running TotalMix FX.");
    }));
    // Checked after the wait, when a write back to the field would have happened:
    // QLineEdit::setText() would put the cursor at the end, position 10.
    EXPECT_EQ(host.text(), QStringLiteral("1270.0.0.1"));
    EXPECT_EQ(host.cursorPosition(), 4);

    controller->sendPortDraft.set("7100");
    EXPECT_TRUE(waitFor([&] { return field("sendPortField").text() == QStringLiteral("7100"); }));
}

TEST_F(ConnectionSettingsPageTest, SamplesShowOnlyWhenThereAreSomeAndCopyPutsThemOnTheClipboard) {
    openSettings();
    // Taken before any samples exist; the row must stay at 510 - 22 = 488 when the section appears
    // and when it goes.
    const int bottom = buttonsBottom();
    EXPECT_EQ(bottom, 510 - 22);
    EXPECT_FALSE(child<QWidget>("samplesSection").isVisible());

    // The long second line would wrap in a wrapping view, and the final newline must survive into
    // the view and the clipboard.
    const std::string samples =
        "/1/busInput 1.0\n/1/trackname1 \"AN 1\" and a line far too long for the window to show at once\n"
        "/1/level1Left 0.5\n/1/level1Right 0.5\n/1/level2Left 0.25\n/1/level2Right 0.25\n/1/level3Left 0.1\n";
    controller->updateDiagnostics(samples);
    ASSERT_TRUE(waitFor([&] { return child<QWidget>("samplesSection").isVisible(); }));
    const auto& text = child<QPlainTextEdit>("samplesText");
    EXPECT_EQ(text.toPlainText().toStdString(), samples);
    EXPECT_EQ(text.height(), 104);
    EXPECT_EQ(text.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(text.isReadOnly());
    EXPECT_TRUE(text.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(QFontInfo(text.font()).fixedPitch());
    EXPECT_EQ(buttonsBottom(), bottom);

    // Puts known other text on the clipboard, so the check after the click cannot pass on earlier
    // contents.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    child<QPushButton>("copyButton").click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), samples);
    EXPECT_EQ(child<QPushButton>("copyButton").accessibleName(), QStringLiteral("Copy OSC messages"));

    controller->updateDiagnostics("");
    EXPECT_TRUE(waitFor([&] { return !child<QWidget>("samplesSection").isVisible(); }));
    EXPECT_EQ(buttonsBottom(), bottom);
}

TEST_F(ConnectionSettingsPageTest, ConnectionHelpReturnsToTheHelpPage) {
    openSettings();
    child<QPushButton>("connectionHelpButton").click();
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Connect to TotalMix FX"));
    // The window shrinks back from the settings page's 510 to the help page's 440.
    EXPECT_EQ(window().size(), QSize(476, 440));
    EXPECT_TRUE(child<QWidget>("helpPage").isVisible());
}

}  // namespace
}  // namespace peakwell::ui
