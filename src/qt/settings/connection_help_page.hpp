#pragma once

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace peakwell {
class ConnectionSettingsController;
}

namespace peakwell::ui {

class FontCatalog;

// The help page of the connection window: the heading with the language
// picker, the scrolling setup text in the chosen help language, and the
// buttons to the settings page and out of the window. It keeps no state of
// its own; refresh() shows what the controller holds.
class ConnectionHelpPage final : public QWidget {
    Q_OBJECT

public:
    // `fonts` must outlive the page.
    ConnectionHelpPage(ConnectionSettingsController& controller, const FontCatalog& fonts, QWidget* parent = nullptr);

    // Shows the controller's help language and its texts.
    void refresh();
    // "Done": what the Return key presses on this page.
    QPushButton& defaultButton() const { return *doneButton_; }

private:
    void languagePicked(int index);

    ConnectionSettingsController& controller_;
    QLabel* title_ = nullptr;
    QComboBox* languagePicker_ = nullptr;
    // The picker's label: never shown, but what a screen reader on Linux
    // reads as its name (Qt names a pop-up picker by its current item and
    // by the label it is the buddy of).
    QLabel* languageLabel_ = nullptr;
    QLabel* compatibility_ = nullptr;
    std::vector<QLabel*> stepNumbers_;
    std::vector<QLabel*> steps_;
    QLabel* note_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
};

}  // namespace peakwell::ui
