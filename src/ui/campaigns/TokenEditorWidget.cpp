/*
 * Turns the tokens of a template into a form and fills the template with what is typed there.
 * set_template splits the tokens into content and system ones, and rebuild makes a fresh form and
 * refills fields_, the map through which text is read, written and rendered. Typing, the image
 * buttons and set_values report through values_changed. Rendering works in two passes: typed
 * values first, then, if asked for, sample values for the system tokens. Text meant for storage
 * skips the second pass, which leaves the system tokens in place for sending.
 */
#include "ui/campaigns/TokenEditorWidget.h"

#include "services/TokenSyntax.h"
#include "services/sending/SendTimeTokens.h"
#include "ui/campaigns/ImageEmbedButton.h"
#include "ui/campaigns/ImageManageButton.h"
#include "ui/campaigns/TokenSampleValues.h"
#include "ui/common/DisplayText.h"
#include "ui/common/FlowLayout.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

// Returns the list kept by SendTimeTokens instead of a copy of its own, so a token added there
// turns into a badge here and no longer gets an input field.
const QStringList& TokenEditorWidget::SYSTEM_TOKENS() {
    return SendTimeTokens::SYSTEM_TOKENS;
}

// make_field looks names up here exactly, without patterns: "article2_excerpt" gets a multi-line
// input, while an "article3_excerpt" would get a single line until it is added.
const QSet<QString>& TokenEditorWidget::MULTILINE_TOKENS() {
    static const QSet<QString> tokens{"main_content",      "alert_message",    "what_to_bring",     "custom_content",
                                      "impact_message",    "action_required",  "additional_info",   "closing_message",
                                      "intro_paragraph",   "story_paragraph",  "article1_excerpt",  "article2_excerpt",
                                      "featured_content",  "year_end_message", "announcement_body", "closing_paragraph",
                                      "invitation_message"};
    return tokens;
}

const QMap<QString, QString>& TokenEditorWidget::START_VALUES() {
    static const QMap<QString, QString> values{
        {"newsletter_tagline", "Making a difference together"},
        {"button_text", "Learn More"},
        {"button_url", "https://www.example.org"},
        {"subject_line", "Your Email Subject"},
        {"custom_content", "<p>Your content goes here. You can paste HTML from Word, Markdown exports, or write your "
                           "own.</p>"},
        {"sender_name", "John Smith"},
        {"sender_title", "Executive Director"},
    };
    return values;
}

// content_group casts the inputs of these tokens to QPlainTextEdit without a check. That holds
// because make_field tests this set as well as MULTILINE_TOKENS, so a name added here gets a
// multi-line input even if it is missing there.
const QSet<QString>& TokenEditorWidget::IMAGE_TOKENS() {
    static const QSet<QString> tokens{"main_content", "custom_content", "featured_content"};
    return tokens;
}

// The fixed labels win over the generated title and keep spellings that a plain conversion of the
// name would not give, such as "RSVP Accept URL" for "rsvp_accept_url".
QString TokenEditorWidget::label_for(const QString& token) {
    static const QMap<QString, QString> fixed{
        {"cta_text", "Call-to-Action Text"},    {"cta_url", "Call-to-Action URL"},
        {"rsvp_accept_url", "RSVP Accept URL"}, {"rsvp_decline_url", "RSVP Decline URL"},
        {"ein_number", "EIN Number"},
    };
    return fixed.value(token, display_text::token_title(token));
}

QString TokenEditorWidget::explanation_for(const QString& system_token) {
    static const QMap<QString, QString> explanations{
        {"first_name", "Subscriber's first name"},
        {"last_name", "Subscriber's last name"},
        {"name", "Subscriber's full name"},
        {"email", "Subscriber's email address"},
        {"organization_name", "Your organization name (from settings)"},
        {"organization_address", "Your organization address (from settings)"},
        {"unsubscribe_url", "One-click unsubscribe link"},
        {"preferences_url", "Email preferences link"},
        {"year", "Current year"},
        {"month", "Current month name"},
    };
    return explanations.value(system_token, QStringLiteral("Auto-generated"));
}

TokenEditorWidget::TokenEditorWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Template Content"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* note = new QLabel(QStringLiteral("Fill in the content fields below. System tokens (like subscriber name) "
                                           "are filled automatically when emails are sent."),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(tone_style(TextTone::MUTED));
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    // It scrolls: a laptop's screen need not hold all of it at once.
    scroll_->setMinimumHeight(scaled(200));
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addWidget(scroll_, 1);
    // Needs scroll_ to exist. No template is set yet, so this first call shows the "Select a
    // template" hint.
    rebuild();
}

// Text typed for the previous template is not carried over, even for tokens that both templates
// share. No values_changed is sent, because the new fields start empty, so a caller that shows a
// rendering has to refresh it itself.
void TokenEditorWidget::set_template(const std::optional<QVariantMap>& tmpl) {
    template_ = tmpl;
    // Emptied before the template is tested, so that setting no template also leaves no tokens
    // behind and get_values then returns an empty map.
    content_tokens_.clear();
    system_tokens_.clear();
    if (template_) {
        // The preview text goes into the mail as its pre-header, so its tokens need fields too.
        QStringList tokens = TokenSyntax::extract(template_->value(QStringLiteral("html_body")).toString()) +
                             TokenSyntax::extract(template_->value(QStringLiteral("subject_template")).toString()) +
                             TokenSyntax::extract(template_->value(QStringLiteral("preview_text")).toString());
        tokens.removeDuplicates();
        // The sorted order becomes the order of the fields and badges, whatever the order in the
        // HTML.
        std::sort(tokens.begin(), tokens.end());
        for (const QString& token : tokens)
            (SYSTEM_TOKENS().contains(token) ? system_tokens_ : content_tokens_) << token;
    }
    rebuild();
}

void TokenEditorWidget::rebuild() {
    // The old inputs are deleted when the scroll area takes the new container below. Their
    // pointers must leave the map before content_group enters the new ones, or tokens of the old
    // template would still lead to deleted widgets.
    fields_.clear();
    // Created without a parent; the scroll area becomes its owner in setWidget. The layout is
    // filled before that call, as QScrollArea requires for the content to be visible.
    auto* container = new QWidget;
    auto* layout = new QVBoxLayout(container);
    if (!template_) {
        auto* placeholder = new QLabel(QStringLiteral("Select a template to see available content fields."), container);
        placeholder->setStyleSheet(QStringLiteral("font-style: italic; color: #7f8c8d;"));
        layout->addWidget(placeholder);
    } else if (content_tokens_.isEmpty() && system_tokens_.isEmpty()) {
        layout->addWidget(new QLabel(QStringLiteral("This template has no personalization tokens."), container));
    } else {
        if (!content_tokens_.isEmpty())
            layout->addWidget(content_group());
        if (!system_tokens_.isEmpty())
            layout->addWidget(system_group());
    }
    layout->addStretch();
    // Replaces (and deletes) the previous container with its fields.
    scroll_->setWidget(container);
}

QWidget* TokenEditorWidget::content_group() {
    auto* group = new QGroupBox(QStringLiteral("Content Fields"));
    auto* form = new QFormLayout(group);
    for (const QString& token : content_tokens_) {
        QWidget* input = make_field(token, group);
        // The map holds the input itself, not the cell that wraps it for image tokens, because
        // field_text and set_field_text find out the kind of field by casting this pointer.
        fields_.insert(token, input);
        if (!IMAGE_TOKENS().contains(token)) {
            form->addRow(label_for(token) + QLatin1Char(':'), input);
            continue;
        }
        auto* cell = new QWidget(group);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(input);
        auto* buttons = new QHBoxLayout;
        auto* insert = new ImageEmbedButton(cell);
        auto* manage = new ImageManageButton(cell);
        // Valid only as long as make_field returns a QPlainTextEdit for every token in
        // IMAGE_TOKENS; a change to its condition has to be matched here.
        auto* editor = static_cast<QPlainTextEdit*>(input);
        // The getter reads the editor when it is called, so the button sees the current text and
        // not the text at build time. The captured pointer stays good because editor and buttons
        // sit in the same cell and are deleted together.
        manage->set_content_getter([editor] { return editor->toPlainText(); });
        // The block goes in at the cursor as literal characters, replacing a selection if there is
        // one. The field thus holds HTML source, which as_html later recognises by its tags and
        // passes on unescaped.
        connect(insert, &ImageEmbedButton::html_generated, this, [this, editor](const QString& html) {
            editor->insertPlainText(html);
            emit values_changed();
        });
        // Here the button delivers the whole new content, so it replaces the text instead of being
        // inserted.
        connect(manage, &ImageManageButton::content_updated, this, [this, editor](const QString& content) {
            editor->setPlainText(content);
            emit values_changed();
        });
        buttons->addWidget(insert);
        buttons->addWidget(manage);
        buttons->addStretch();
        column->addLayout(buttons);
        form->addRow(label_for(token) + QLatin1Char(':'), cell);
    }
    return group;
}

QWidget* TokenEditorWidget::make_field(const QString& token, QWidget* parent) {
    // A sample is only a hint: shown as a placeholder, it never goes out as content.
    const QString sample = START_VALUES().value(token);
    // "button_text" has a sample and shows "e.g., Learn More". "cta_url" has none, so its label is
    // used in lower case: "Enter call-to-action url...".
    const QString placeholder = sample.isEmpty()
                                    ? QStringLiteral("Enter ") + label_for(token).toLower() + QStringLiteral("...")
                                    : QStringLiteral("e.g., ") + sample;
    // Image blocks only fit into multi-line fields, so those tokens are multi-line too.
    if (MULTILINE_TOKENS().contains(token) || IMAGE_TOKENS().contains(token)) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setMinimumHeight(scaled(80));
        edit->setMaximumHeight(scaled(150));
        edit->setPlaceholderText(placeholder);
        // Connects signal to signal, so each edit is passed on at once, without a delay.
        // set_values relies on this being the input's own signal, which it can block.
        connect(edit, &QPlainTextEdit::textChanged, this, &TokenEditorWidget::values_changed);
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    connect(edit, &QLineEdit::textChanged, this, &TokenEditorWidget::values_changed);
    return edit;
}

QWidget* TokenEditorWidget::system_group() {
    auto* group = new QGroupBox(QStringLiteral("Auto-Filled Fields"));
    group->setStyleSheet(QStringLiteral("QGroupBox { background-color: #f8f9fa; }"));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(
        new QLabel(QStringLiteral("These fields are filled automatically from subscriber data and settings:"), group));
    auto* badges = new QWidget(group);
    auto* flow = new FlowLayout(badges, 0, 6);
    for (const QString& token : system_tokens_) {
        auto* badge = new QLabel(TokenSyntax::token(token), badges);
        badge->setStyleSheet(QStringLiteral("font-family: monospace; color: #1976d2; background-color: #e3f2fd; "
                                            "padding: 2px 6px; border-radius: 4px;"));
        flow->addWidget(badge);
    }
    layout->addWidget(badges);
    for (const QString& token : system_tokens_) {
        // Both values go into one arg() call, which fills the two places in a single step, so a
        // percent sign in the first value cannot be taken for the second place.
        auto* line =
            new QLabel(QStringLiteral("• %1 → %2").arg(TokenSyntax::token(token), explanation_for(token)), group);
        line->setTextFormat(Qt::PlainText);
        layout->addWidget(line);
    }
    return group;
}

// An unknown token gives a null pointer, both casts then fail and the result is empty. An empty
// field gives the same result; field() tells the two cases apart.
QString TokenEditorWidget::field_text(const QString& token) const {
    QWidget* input = fields_.value(token);
    if (auto* line = qobject_cast<QLineEdit*>(input))
        return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(input))
        return text->toPlainText();
    return QString();
}

// Does not block signals, so a changed text is reported through values_changed like typing. A
// token without a field is ignored.
void TokenEditorWidget::set_field_text(const QString& token, const QString& text) {
    QWidget* input = fields_.value(token);
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        line->setText(text);
        line->setCursorPosition(0); // a long value shows its beginning, not its tail
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(input))
        multi->setPlainText(text);
}

// Content values are returned exactly as typed, without the escaping that render applies for HTML.
// System tokens are limited to those found in the template, whereas render covers the whole system
// list.
QMap<QString, QString> TokenEditorWidget::get_values() const {
    QMap<QString, QString> values;
    for (const QString& token : content_tokens_)
        values.insert(token, field_text(token));
    const QMap<QString, QString> samples = TokenSampleValues::all_values();
    for (const QString& token : system_tokens_)
        values.insert(token, TokenSampleValues::value_for(token, samples));
    return values;
}

// Fields whose tokens are not in the map keep their text. However many fields are filled, one
// values_changed follows at the end: three matching tokens give one signal, none give no signal.
void TokenEditorWidget::set_values(const QMap<QString, QString>& values) {
    bool changed = false;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QWidget* input = fields_.value(it.key());
        if (!input)
            continue;
        // Silences this input until the end of the loop turn; otherwise each field would send its
        // own values_changed while later ones still hold their old text.
        const QSignalBlocker blocker(input);
        set_field_text(it.key(), it.value());
        // Records that a field was found, not that its text differs, so setting the same values
        // again still sends the signal.
        changed = true;
    }
    if (changed)
        emit values_changed();
}

QString TokenEditorWidget::as_html(const QString& value) {
    // Typed markup (or an embedded image block) goes in as written; plain text
    // is escaped and keeps its line breaks.
    static const QRegularExpression markup(QStringLiteral("<\\s*/?\\s*[A-Za-z][^>]*>"));
    // One tag anywhere decides for the whole value: neither special characters nor line breaks are
    // then converted. "a < b" has no closing bracket, counts as plain text and becomes "a &lt; b".
    if (markup.match(value).hasMatch())
        return value;
    // Escaping must come before the line breaks are turned into tags, or the new "<br>" would be
    // escaped too. "Tom & Ann", a line break and "Bye" become "Tom &amp; Ann<br>", a line break
    // and "Bye".
    QString text = value.toHtmlEscaped();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>\n"));
    return text;
}

// Fills in the fields of the template currently set, even when the text comes from another one
// passed to an overload. Content tokens for which there is no field are not in the map.
QString TokenEditorWidget::render(const QString& text, bool include_system_tokens, bool html) const {
    QMap<QString, QString> content;
    for (const QString& token : content_tokens_)
        content.insert(token, html ? as_html(field_text(token)) : field_text(token));
    // One pass for the typed values, so a token the user typed (such as
    // {{first_name}}) stays for send time rather than being taken as a value.
    QString result = TokenSyntax::replace(text, content);
    if (!include_system_tokens)
        return result;
    const QMap<QString, QString> samples = TokenSampleValues::all_values();
    QMap<QString, QString> system;
    // Takes the whole system list, not just system_tokens_, because a typed value can bring in a
    // token the template lacks. With "Dear {{first_name}}" typed into a field, the preview shows
    // the sample name, while the stored text keeps the token.
    for (const QString& token : SYSTEM_TOKENS())
        system.insert(token, TokenSampleValues::value_for(token, samples));
    if (html) {
        QString address = system.value(QStringLiteral("organization_address"));
        // Windows line ends are replaced first, so each gives one "<br>" and leaves no stray
        // carriage return. For subjects this step is skipped, as a tag would show there as text.
        address.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        address.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        system.insert(QStringLiteral("organization_address"), address);
    }
    return TokenSyntax::replace(result, system);
}

QString TokenEditorWidget::render_template(bool include_system_tokens) const {
    return template_ ? render_template(*template_, include_system_tokens) : QString();
}

// The pre-header is inserted before rendering, so tokens in the preview text are filled together
// with those of the body. Escaping the text first does not disturb them, since braces are left
// alone.
QString TokenEditorWidget::render_template(const QVariantMap& tmpl, bool include_system_tokens) const {
    QString html = tmpl.value(QStringLiteral("html_body")).toString();
    const QString preview = tmpl.value(QStringLiteral("preview_text")).toString();
    if (!preview.isEmpty()) {
        // The template's preview text as the hidden pre-header that mail
        // clients show beside the subject.
        const QString preheader =
            QStringLiteral(
                "<div class=\"preheader\" style=\"display: none; max-height: 0; overflow: hidden; "
                "font-size: 1px; line-height: 1px; color: transparent; opacity: 0; mso-hide: all;\">%1</div>")
                .arg(preview.toHtmlEscaped());
        // Accepts attributes and any letter case, so "<BODY class=...>" is found as well. Only the
        // first match counts.
        static const QRegularExpression body(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = body.match(html);
        // capturedEnd is the position just after the tag: in "<body><p>Hi" it is 6, so the
        // pre-header lands between "<body>" and "<p>". HTML without a body tag gets it at position
        // 0.
        html.insert(match.hasMatch() ? match.capturedEnd() : 0, preheader);
    }
    return render(html, include_system_tokens, true);
}

QString TokenEditorWidget::render_subject(bool include_system_tokens) const {
    return template_ ? render_subject(*template_, include_system_tokens) : QString();
}

// A subject is plain text, so typed values go in unescaped; with HTML rendering "Tom & Ann" would
// arrive as "Tom &amp; Ann".
QString TokenEditorWidget::render_subject(const QVariantMap& tmpl, bool include_system_tokens) const {
    return render(tmpl.value(QStringLiteral("subject_template")).toString(), include_system_tokens, false);
}

} // namespace brevlon
