#pragma once

#include <QComboBox>

namespace peakwell::ui {

// The help's pop-up picker of languages by their native names, at its
// natural size: as wide as its widest name. A name in a script the picker's
// own font does not have (Chinese, Japanese, Korean) is not shaped to find
// its width: that alone would bring a CJK font and its shaping tables into
// memory (about 6.5 MB) whenever the help is shown, while the closed picker
// shows just the current name. Such a name counts one em for each character
// the font lacks, which no CJK face exceeds, so the picker is never narrower
// than a name; the names themselves are drawn, and their fonts loaded, when
// the list opens or one of them is the current one.
class LanguagePicker final : public QComboBox {
public:
    explicit LanguagePicker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

private:
    // The room the widest name needs, in pixels.
    int widestNameWidth() const;
};

}  // namespace peakwell::ui
