#include "qt/settings/connection_help_page.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/connection/connection_help_language.hpp"
#include "core/connection/connection_settings_controller.hpp"
#include "qt/platform/accessibility_hidden.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/settings/connection_window_style.hpp"
#include "qt/settings/language_picker.hpp"

namespace peakwell::ui {
namespace style = connection_window_style;

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The help texts are set as rich text only for their extra line spacing;
// the words themselves are escaped and never read as markup.
QString spacedText(const std::string& text) {
    return QStringLiteral("<div style=\"line-height: %1px; -qt-line-height-type: line-distance;\">%2</div>")
        .arg(style::helpLineSpacing)
        .arg(qt(text).toHtmlEscaped());
}

QLabel* helpLabel(const FontCatalog& fonts, const TextFont& font, bool secondary) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(fonts.font(font));
    if (secondary) style::useSecondaryText(*label);
    return label;
}

// Replaces a help text only when it changed, so a refresh for an unrelated
// change does not lay the page out again.
void showHelpText(QLabel& label, const std::string& text) {
    const QString spaced = spacedText(text);
    if (label.text() != spaced) label.setText(spaced);
    // Screen readers get the words, not the markup.
    label.setAccessibleName(qt(text));
}

// The ascent of the line `text` makes in `font`, fallback fonts included.
// Laid out as one line, so it is the ascent of the tallest script in the
// text; the first line of every help step already holds every script the
// step uses, so that is also the ascent of the step's first line.
qreal lineAscent(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return QFontMetricsF(font).ascent();
    }
    line.setLineWidth(std::numeric_limits<int>::max() / 4.0);
    layout.endLayout();
    return line.ascent();
}

void showText(QLabel& label, const std::string& text) {
    if (label.text() != qt(text)) label.setText(qt(text));
}

void showText(QPushButton& button, const std::string& text) {
    if (button.text() != qt(text)) button.setText(qt(text));
}

}  // namespace

ConnectionHelpPage::ConnectionHelpPage(ConnectionSettingsController& controller, const FontCatalog& fonts,
                                       QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(style::padding, style::padding, style::padding, style::padding);
    page->setSpacing(style::helpSpacing);

    // Heading and language picker.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(style::titleRowSpacing);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("helpTitle"));
    title_->setFont(fonts.font(style::title));
    title_->setWordWrap(true);
    title_->setMaximumHeight(
        static_cast<int>(std::ceil(fonts.metrics(style::title).lineSpacing() * style::titleLines)));
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);
    languagePicker_ = new LanguagePicker;
    languagePicker_->setObjectName(QStringLiteral("helpLanguagePicker"));
    languagePicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const ConnectionHelpLanguage language : connection_help_language::allCases) {
        const std::string_view name = connection_help_language::nativeName(language);
        languagePicker_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    titleRow->addWidget(languagePicker_, 0, Qt::AlignVCenter);
    languageLabel_ = new QLabel(this);
    languageLabel_->setObjectName(QStringLiteral("helpLanguageLabel"));
    languageLabel_->setBuddy(languagePicker_);
    languageLabel_->hide();
    hideFromAccessibility(*languageLabel_);
    page->addLayout(titleRow);

    // The setup text, scrolling when it does not fit.
    auto* text = new QWidget;
    text->setObjectName(QStringLiteral("helpText"));
    auto* textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, style::helpTextVerticalPadding, style::helpTextScrollBarGap,
                                   style::helpTextVerticalPadding);
    textLayout->setSpacing(style::helpTextSpacing);
    compatibility_ = helpLabel(fonts, style::callout, true);
    compatibility_->setObjectName(QStringLiteral("helpCompatibility"));
    textLayout->addWidget(compatibility_);
    const std::size_t stepCount = controller_.helpCopy().steps.size();
    for (std::size_t index = 0; index < stepCount; ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(style::stepSpacing);
        // Both labels start at the row's top in the same font and line
        // spacing; refresh() lowers the number onto the step's first
        // baseline where the step's script is taller than the digits.
        auto* number = helpLabel(fonts, style::body, true);
        number->setObjectName(QStringLiteral("helpStepNumber%1").arg(index + 1));
        number->setWordWrap(false);
        // The order of the steps is heard in the reading; the number is only seen.
        hideFromAccessibility(*number);
        showHelpText(*number, std::to_string(index + 1) + ".");
        auto* step = helpLabel(fonts, style::body, false);
        step->setObjectName(QStringLiteral("helpStep%1").arg(index + 1));
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(step, 1, Qt::AlignTop);
        textLayout->addLayout(row);
        stepNumbers_.push_back(number);
        steps_.push_back(step);
    }
    note_ = helpLabel(fonts, style::body, true);
    note_->setObjectName(QStringLiteral("helpNote"));
    textLayout->addWidget(note_);
    textLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("helpScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The text lies on the window's own background.
    scroll->viewport()->setAutoFillBackground(false);
    text->setAutoFillBackground(false);
    scroll->setWidget(text);
    page->addWidget(scroll, 1);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    settingsButton_ = new QPushButton;
    settingsButton_->setObjectName(QStringLiteral("helpSettingsButton"));
    buttons->addWidget(settingsButton_);
    buttons->addStretch(1);
    doneButton_ = new QPushButton;
    doneButton_->setObjectName(QStringLiteral("helpDoneButton"));
    doneButton_->setDefault(true);
    buttons->addWidget(doneButton_);
    page->addLayout(buttons);

    connect(languagePicker_, &QComboBox::currentIndexChanged, this, &ConnectionHelpPage::languagePicked);
    connect(settingsButton_, &QPushButton::clicked, this, [this] { controller_.showSettings(); });
    connect(doneButton_, &QPushButton::clicked, this, [this] { controller_.hideWindow(); });

    refresh();
}

void ConnectionHelpPage::refresh() {
    const ConnectionHelpCopy& copy = controller_.helpCopy();
    showText(*title_, copy.title);
    {
        // Showing the controller's language is not a pick.
        const QSignalBlocker quiet(languagePicker_);
        const auto& languages = connection_help_language::allCases;
        const auto shown = std::find(languages.begin(), languages.end(), controller_.helpLanguage.get());
        if (shown != languages.end()) languagePicker_->setCurrentIndex(static_cast<int>(shown - languages.begin()));
    }
    languagePicker_->setAccessibleName(qt(copy.languageLabel));
    showText(*languageLabel_, copy.languageLabel);
    showHelpText(*compatibility_, copy.compatibility);
    for (std::size_t index = 0; index < steps_.size() && index < copy.steps.size(); ++index) {
        QLabel& step = *steps_[index];
        QLabel& number = *stepNumbers_[index];
        showHelpText(step, copy.steps[index]);
        // The number sits on the step's first baseline: a script taller than
        // the number's own font (Chinese, Japanese, Korean) moves that
        // baseline down, so the number moves down with it.
        const QString numberText = QString::number(index + 1) + QLatin1Char('.');
        const qreal drop = lineAscent(qt(copy.steps[index]), step.font()) - lineAscent(numberText, number.font());
        const int top = std::max(0, qRound(drop));
        if (number.contentsMargins().top() != top) number.setContentsMargins(0, top, 0, 0);
    }
    showHelpText(*note_, copy.note);
    // The help text takes the keyboard focus so it can be scrolled; it is
    // announced by the page's heading.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("helpScroll"))) scroll->setAccessibleName(qt(copy.title));
    showText(*settingsButton_, copy.settingsButton);
    showText(*doneButton_, copy.doneButton);
}

void ConnectionHelpPage::languagePicked(int index) {
    const auto& languages = connection_help_language::allCases;
    if (index < 0 || static_cast<std::size_t>(index) >= languages.size()) return;
    if (languages[static_cast<std::size_t>(index)] != controller_.helpLanguage.get()) {
        controller_.helpLanguage.set(languages[static_cast<std::size_t>(index)]);
    }
}

}  // namespace peakwell::ui
