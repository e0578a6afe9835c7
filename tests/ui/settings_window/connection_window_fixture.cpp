/*
 * Drives the program's real connection window from tests: it builds a controller that logs each
 * apply, finds the window that controller made, and feeds widgets synthetic key events. The window
 * exists only after a first showing, so window() throws until then. Key events are delivered
 * synchronously, but changes that reach widgets through the event loop need waitFor() to run it.
 */
#include "connection_window_fixture.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>

#include "qt/settings/connection_settings_widget.hpp"
#include "qt/settings/plain_text_clipboard.hpp"
#include "qt/settings/qt_connection_settings_window.hpp"

namespace peakwell::ui {

void ConnectionWindowFixture::start(std::vector<std::string> preferredLanguages) {
    // Destroys the old controller before its successor is built; assignment alone would keep both
    // alive for a moment. `defaults` and `applied` carry over.
    controller.reset();
    ConnectionSettingsController::Environment environment{std::move(preferredLanguages),
                                                          &QtConnectionSettingsWindow::make, &copyPlainTextToClipboard};
    controller = std::make_unique<ConnectionSettingsController>(
        defaults, [this](const ConnectionPreferences& preferences) { applied.push_back(preferences); },
        std::move(environment));
}

QWidget& ConnectionWindowFixture::window() const {
    auto* window = dynamic_cast<QtConnectionSettingsWindow*>(controller->window());
    if (!window) throw std::runtime_error("the controller has no Qt window");
    return window->widget();
}

bool ConnectionWindowFixture::waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(10000);
    // The condition is tested first, so one that already holds succeeds without running the event
    // loop.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // 20 ms is a cap: the call returns sooner once nothing is pending.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString ConnectionWindowFixture::shownText(const QLabel& label) {
    if (label.textFormat() == Qt::RichText || Qt::mightBeRichText(label.text())) {
        return QTextDocumentFragment::fromHtml(label.text()).toPlainText();
    }
    return label.text();
}

void ConnectionWindowFixture::type(QLineEdit& field, const QString& text) {
    field.selectAll();
    // Typing nothing would send no key and leave the selected text, so Backspace deletes it.
    if (text.isEmpty()) {
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&field, &erase);
        return;
    }
    typeAtCursor(field, text);
}

void ConnectionWindowFixture::typeAtCursor(QLineEdit& field, const QString& text) {
    for (const QChar character : text) {
        // Qt's key codes for digits, letters and punctuation are their upper-case code points.
        QKeyEvent key(QEvent::KeyPress, static_cast<int>(character.toUpper().unicode()), Qt::NoModifier,
                      QString(character));
        QApplication::sendEvent(&field, &key);
    }
}

void ConnectionWindowFixture::pressReturn(QWidget& target) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&target, &key);
}

}  // namespace peakwell::ui
