#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "core/connection/connection_settings_texts.hpp"
#include "core/platform/published.hpp"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace peakwell {
class ConnectionSettingsController;
}

namespace peakwell::ui {

class FontCatalog;

// The settings page of the connection window: the four connection fields
// bound to the controller's drafts, the status line, the OSC message
// samples when there are any, and the buttons to the help page, out of the
// window and to apply. It keeps no state of its own; refresh() shows what
// the controller holds.
class ConnectionSettingsPage final : public QWidget {
    Q_OBJECT

public:
    // `fonts` must outlive the page.
    ConnectionSettingsPage(ConnectionSettingsController& controller, const FontCatalog& fonts,
                           QWidget* parent = nullptr);

    // Shows the drafts, the status, the samples and the apply button's state.
    void refresh();
    // Apply or "Restart Receiver": what the Return key presses on this page.
    QPushButton& defaultButton() const { return *applyButton_; }
    // The field the user starts typing in.
    QLineEdit& firstField() const { return *fields_.front().edit; }

private:
    struct Field {
        QLineEdit* edit;
        Published<std::string>* draft;
    };

    void addField(QBoxLayout& page, const FontCatalog& fonts, const connection_settings_texts::FieldText& text);
    void showSamples(const std::string& samples);

    ConnectionSettingsController& controller_;
    std::vector<Field> fields_;
    QLabel* status_ = nullptr;
    QWidget* samplesSection_ = nullptr;
    QPlainTextEdit* samples_ = nullptr;
    QPushButton* applyButton_ = nullptr;
};

}  // namespace peakwell::ui
