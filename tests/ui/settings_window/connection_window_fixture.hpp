#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/connection/connection_settings_controller.hpp"
#include "core/platform/settings_store.hpp"

class QLabel;
class QLineEdit;

namespace peakwell::ui {

// A connection settings controller with the program's Qt window and
// clipboard, an in-memory settings store and a change handler that records
// every apply; and the ways a user reaches the window's widgets.
class ConnectionWindowFixture : public ::testing::Test {
protected:
    ConnectionWindowFixture() { start({"en-US"}); }

    // A new controller for a user with these preferred languages; its window
    // comes at the first showing.
    void start(std::vector<std::string> preferredLanguages);

    // The window the controller created.
    QWidget& window() const;

    // A widget of the window by its object name; fails the test when there is none.
    template <class Widget>
    Widget& child(const char* name) const {
        auto* found = window().findChild<Widget*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no widget named ") + name);
        return *found;
    }

    // Runs the event loop until `condition` holds or a generous deadline passes;
    // answers whether it holds.
    static bool waitFor(const std::function<bool()>& condition);
    // The words a label shows, whether it holds plain or rich text.
    static QString shownText(const QLabel& label);
    // Replaces the field's text key by key, as a user selecting it all and typing.
    static void type(QLineEdit& field, const QString& text);
    // Types `text` at the field's cursor.
    static void typeAtCursor(QLineEdit& field, const QString& text);
    // The Return key, sent to `target` and passed up to its window as Qt does.
    static void pressReturn(QWidget& target);

    SettingsStore defaults;
    std::vector<ConnectionPreferences> applied;
    std::unique_ptr<ConnectionSettingsController> controller;
};

}  // namespace peakwell::ui
