/*
 * Builds the connection settings form once and then keeps it in step with the controller. Typing
 * goes straight from a line edit into the controller's draft, and the buttons only call the
 * controller. The other direction runs through refresh(), which copies drafts, status, samples and
 * the apply button's state into the widgets. It writes most texts only when they differ, so
 * calling it often does not disturb the user's cursor, selection or scrolling.
 */
#include "qt/settings/connection_settings_page.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/connection/connection_settings_controller.hpp"
#include "qt/platform/font_catalog.hpp"
#include "qt/settings/connection_window_style.hpp"

namespace peakwell::ui {
namespace style = connection_window_style;
namespace texts = connection_settings_texts;

namespace {

// The length is passed along because a string_view need not end in a null character. Controller
// strings convert to a view as well, so one helper serves both.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* secondaryLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    style::useSecondaryText(*label);
    return label;
}

}  // namespace

// Widgets are created without a parent; the layouts hand them to the page, which then owns them.
ConnectionSettingsPage::ConnectionSettingsPage(ConnectionSettingsController& controller, const FontCatalog& fonts,
                                               QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(style::padding, style::padding, style::padding, style::padding);
    page->setSpacing(style::settingsSpacing);

    // The table's order is the order on screen, and its first entry becomes firstField(), so the
    // table must not be empty.
    for (const auto& field : connection_settings_texts::fields) addField(*page, fonts, field);

    // Starts empty; refresh() at the end of the constructor fills it in.
    status_ = secondaryLabel(QString(), fonts.font(style::body));
    status_->setObjectName(QStringLiteral("statusLine"));
    status_->setWordWrap(true);
    page->addWidget(status_);

    // OSC message samples.
    samplesSection_ = new QWidget;
    samplesSection_->setObjectName(QStringLiteral("samplesSection"));
    auto* section = new QVBoxLayout(samplesSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(style::samplesSpacing);
    auto* header = new QHBoxLayout;
    auto* samplesTitle = new QLabel(qt(texts::samplesTitle));
    samplesTitle->setObjectName(QStringLiteral("samplesTitle"));
    samplesTitle->setFont(fonts.font(style::calloutMedium));
    header->addWidget(samplesTitle);
    header->addStretch(1);
    // Kept only as a local, since its text never changes after this; the apply button is a member
    // because refresh() alters its title and enabled state.
    auto* copyButton = new QPushButton(qt(texts::copyButton));
    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setAccessibleName(qt(texts::copyButtonAccessibleName));
    header->addWidget(copyButton);
    section->addLayout(header);
    samples_ = new QPlainTextEdit;
    samples_->setObjectName(QStringLiteral("samplesText"));
    samples_->setAccessibleName(samplesTitle->text());
    samples_->setReadOnly(true);
    // Must follow setReadOnly(), which sets interaction flags of its own and would overwrite
    // these. Keyboard selection lets the samples be selected without a mouse.
    samples_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Each sample stays on its own line; long ones are reached with the horizontal scroll bar.
    samples_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read-only: Tab moves on to the buttons instead of typing a tab.
    samples_->setTabChangesFocus(true);
    samples_->setFont(fonts.font(style::monospacedCaption));
    samples_->setFixedHeight(style::samplesHeight);
    samples_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    samples_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    section->addWidget(samples_);
    page->addWidget(samplesSection_);

    // Keeps the buttons at the bottom with or without samples.
    page->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* helpButton = new QPushButton(qt(texts::helpButton));
    helpButton->setObjectName(QStringLiteral("connectionHelpButton"));
    buttons->addWidget(helpButton);
    buttons->addStretch(1);
    auto* doneButton = new QPushButton(qt(texts::doneButton));
    doneButton->setObjectName(QStringLiteral("settingsDoneButton"));
    buttons->addWidget(doneButton);
    applyButton_ = new QPushButton;
    applyButton_->setObjectName(QStringLiteral("applyButton"));
    applyButton_->setDefault(true);
    buttons->addWidget(applyButton_);
    page->addLayout(buttons);

    connect(copyButton, &QPushButton::clicked, this, [this] { controller_.copyDiagnostics(); });
    connect(helpButton, &QPushButton::clicked, this, [this] { controller_.showHelp(); });
    connect(doneButton, &QPushButton::clicked, this, [this] { controller_.hideWindow(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { controller_.applyDrafts(); });

    // Comes last because it uses the status line, the samples and the apply button, which must all
    // exist by now.
    refresh();
}

void ConnectionSettingsPage::addField(QBoxLayout& page, const FontCatalog& fonts,
                                      const connection_settings_texts::FieldText& text) {
    // The name is the stem of three object names: a field named abc gives abcLabel, abcField and
    // abcHint.
    const QString name = qt(text.name);
    // A reference to the controller's own draft, held by both the edit connection and fields_. The
    // draft must stay at this address for as long as the page can use it.
    Published<std::string>& draft = controller_.fieldDraft(text.field);
    auto* field = new QVBoxLayout;
    field->setSpacing(style::fieldSpacing);
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(qt(text.label));
    title->setObjectName(name + QStringLiteral("Label"));
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* edit = new QLineEdit;
    edit->setObjectName(name + QStringLiteral("Field"));
    edit->setFixedWidth(style::fieldWidth);
    edit->setFont(fonts.font(style::field));
    edit->setAccessibleName(title->text());
    title->setBuddy(edit);
    row->addWidget(edit, 0, Qt::AlignVCenter);
    field->addLayout(row);
    auto* hintLabel = secondaryLabel(qt(controller_.fieldHint(text)), fonts.font(style::caption));
    hintLabel->setObjectName(name + QStringLiteral("Hint"));
    field->addWidget(hintLabel);
    page.addLayout(field);

    // Only the user's edits go to the draft; refresh() writes the other way.
    connect(edit, &QLineEdit::textEdited, this, [&draft](const QString& text) { draft.set(text.toStdString()); });
    // This pairing is how refresh() finds the draft for each edit.
    fields_.push_back(Field{edit, &draft});
}

void ConnectionSettingsPage::refresh() {
    for (const Field& field : fields_) {
        // After the user's own typing the draft already matches the field;
        // only a draft the controller replaced is written back, so the
        // cursor and selection stay where the user left them.
        const QString draft = qt(field.draft->get());
        // setText() moves the cursor to the end, hence the comparison. It does not emit
        // textEdited, so writing a draft into the field does not send it back to the controller.
        if (field.edit->text() != draft) field.edit->setText(draft);
    }

    const QString status = qt(controller_.statusLine());
    if (status_->text() != status) status_->setText(status);
    status_->setAccessibleName(qt(controller_.statusAccessibilityLabel()));

    // Hides the heading and copy button together with the text; the stretch below takes up the
    // space.
    samplesSection_->setVisible(controller_.showsDiagnostics());
    // Updated even while the section is hidden, so it is current when it appears.
    showSamples(controller_.diagnosticsMessage().get());

    const QString applyTitle = qt(controller_.applyButtonTitle());
    if (applyButton_->text() != applyTitle) applyButton_->setText(applyTitle);
    applyButton_->setEnabled(controller_.applyButtonEnabled());
}

void ConnectionSettingsPage::showSamples(const std::string& samples) {
    const QString text = qt(samples);
    // Unchanged samples leave the widget alone, which also keeps any text the user has selected.
    if (samples_->toPlainText() == text) return;
    // New samples arrive while the user looks at them: keep the scroll position.
    const int horizontal = samples_->horizontalScrollBar()->value();
    const int vertical = samples_->verticalScrollBar()->value();
    // Replacing the text resets the view to the start, so both positions are read before this and
    // restored after it.
    samples_->setPlainText(text);
    // The scroll bars limit the values to the new text's range: a saved vertical position of 40
    // becomes 12 if the shorter text only scrolls that far.
    samples_->horizontalScrollBar()->setValue(horizontal);
    samples_->verticalScrollBar()->setValue(vertical);
}

}  // namespace peakwell::ui
