#include "qt/settings/language_picker.hpp"

#include <QFontInfo>
#include <QFontMetrics>
#include <QListView>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cmath>

namespace peakwell::ui {

LanguagePicker::LanguagePicker(QWidget* parent) : QComboBox(parent) {
    // The list exists from the start, so that the window's style reaches it;
    // until it opens its rows count as alike, so that laying it out (as a
    // new style does) measures the first name alone.
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
    // The current name is measured as it is, the others may be estimated.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
}

int LanguagePicker::widestNameWidth() const {
    const QFontMetrics metrics = fontMetrics();
    // The face the font itself names, without the fallbacks Qt would load
    // for what it lacks.
    const QRawFont face = QRawFont::fromFont(font());
    const int em = QFontInfo(font()).pixelSize();
    int widest = 0;
    for (int index = 0; index < count(); ++index) {
        const QString name = itemText(index);
        QString drawable;
        int lacking = 0;
        for (const char32_t character : name.toUcs4()) {
            if (face.supportsCharacter(character)) {
                drawable += QString::fromUcs4(&character, 1);
            } else {
                ++lacking;
            }
        }
        // The current name is on show anyway, so its own width is had.
        const int width = lacking == 0 || index == currentIndex()
                              ? metrics.boundingRect(name).width()
                              : metrics.boundingRect(drawable).width() + lacking * em;
        widest = std::max(widest, width);
    }
    return widest;
}

// As Qt sizes a combo box that adjusts to its contents: the text's room,
// the font's height, then the style's frame, margins and arrow around them.
QSize LanguagePicker::sizeHint() const {
    QSize text(count() == 0 ? 7 * fontMetrics().horizontalAdvance(QLatin1Char('x')) : widestNameWidth(),
               std::max(static_cast<int>(std::ceil(QFontMetricsF(fontMetrics()).height())), 14) + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QSize LanguagePicker::minimumSizeHint() const { return sizeHint(); }

void LanguagePicker::showPopup() {
    // Each row as tall as its name needs, now that the names are drawn.
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(false);
    QComboBox::showPopup();
}

}  // namespace peakwell::ui
