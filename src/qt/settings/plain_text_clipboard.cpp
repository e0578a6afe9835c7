#include "qt/settings/plain_text_clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace peakwell::ui {

void copyPlainTextToClipboard(const std::string& text) {
    // setText replaces everything on the clipboard with one plain-text entry.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
    }
}

}  // namespace peakwell::ui
