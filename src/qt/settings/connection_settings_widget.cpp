#include "qt/settings/connection_settings_widget.hpp"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "core/connection/connection_settings_controller.hpp"
#include "qt/platform/change_signal.hpp"
#include "qt/platform/dark_palette.hpp"
#include "qt/settings/connection_help_page.hpp"
#include "qt/settings/connection_settings_page.hpp"
#include "qt/settings/connection_window_style.hpp"

namespace peakwell::ui {
namespace {

double logicalDpi(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

ConnectionSettingsWidget::ConnectionSettingsWidget(ConnectionSettingsController& controller, QStyle* style)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      controller_(controller),
      fonts_(logicalDpi(*this)) {
    // Hidden, not gone: the controller shows the same window again. Closing
    // it must not end the program either when the meter window is hidden.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setPalette(darkPalette());
    setFont(fonts_.font(connection_window_style::body));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget;
    helpPage_ = new ConnectionHelpPage(controller_, fonts_);
    helpPage_->setObjectName(QStringLiteral("helpPage"));
    settingsPage_ = new ConnectionSettingsPage(controller_, fonts_);
    settingsPage_->setObjectName(QStringLiteral("settingsPage"));
    pages_->addWidget(helpPage_);
    pages_->addWidget(settingsPage_);
    layout->addWidget(pages_);

    // A style set on a widget does not pass to its children: each widget
    // gets it, once they all exist.
    if (style) {
        setStyle(style);
        for (QWidget* child : findChildren<QWidget*>()) child->setStyle(style);
    }

    changes_ = new ChangeSignal(controller_.objectWillChange, this);
    connect(changes_, &ChangeSignal::changed, this, &ConnectionSettingsWidget::refresh);
    refresh();
}

ConnectionSettingsWidget::~ConnectionSettingsWidget() = default;

void ConnectionSettingsWidget::refresh() {
    const bool settings = controller_.page().get() == ConnectionSettingsController::Page::settings;
    QWidget* current = settings ? static_cast<QWidget*>(settingsPage_) : static_cast<QWidget*>(helpPage_);
    const bool switched = pages_->currentWidget() != current;
    helpPage_->refresh();
    settingsPage_->refresh();
    if (!switched) return;
    pages_->setCurrentWidget(current);
    // The settings page opens ready for typing; the help page for reading.
    if (settings) {
        settingsPage_->firstField().setFocus(Qt::OtherFocusReason);
    } else {
        helpPage_->defaultButton().setFocus(Qt::OtherFocusReason);
    }
}

void ConnectionSettingsWidget::keyPressEvent(QKeyEvent* event) {
    // Escape is "Done" from the keyboard.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        controller_.hideWindow();
        return;
    }
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!returnKey || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A plain widget has no dialog to route Return to its default button.
    QPushButton& button =
        pages_->currentWidget() == settingsPage_ ? settingsPage_->defaultButton() : helpPage_->defaultButton();
    if (button.isEnabled()) button.click();
    event->accept();
}

void ConnectionSettingsWidget::closeEvent(QCloseEvent* event) {
    // The close button is "Done".
    event->ignore();
    controller_.hideWindow();
}

}  // namespace peakwell::ui
