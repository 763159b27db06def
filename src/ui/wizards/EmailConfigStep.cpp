/*
 * Lets the user choose an email provider and enter its settings, checking them on every edit. A
 * change in the combo box or in a line edit leads to update_view(), which shows the matching
 * group, asks problems() what is wrong and sets the step's validity from the answer. The
 * has_secret_ callback tells whether a key or password is already stored, in which case the field
 * may stay blank. Plain settings leave through get_data() and return through set_data(); the API
 * key and the password are handed out only by their own getters.
 */
#include "ui/wizards/EmailConfigStep.h"

#include "services/imap/ImapConnectionTester.h"
#include "ui/help/ContextualHelpButton.h"
#include "ui/help/TooltipManager.h"
#include "ui/settings/SettingsFields.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

namespace {

// get_data() and set_data() share these keys, and the completion step reads "provider" by the same
// name, so a change here must be made there too.
const QString KEY_PROVIDER = QStringLiteral("provider");
const QString KEY_HOST = QStringLiteral("smtp_host");
const QString KEY_PORT = QStringLiteral("smtp_port");
const QString KEY_USER = QStringLiteral("smtp_user");

// Replaces the label's whole style sheet, so the colour of an earlier message does not linger.
void show_tone(QLabel* label, const QString& text, TextTone tone) {
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(text_tone_colour(tone).name()));
}

} // namespace

// The callback must be usable from the start, because the update_view() call at the end of this
// constructor already asks it about stored secrets.
EmailConfigStep::EmailConfigStep(SecretCheck has_secret, QWidget* parent)
    : BaseWizardStep(QStringLiteral("Email Provider"), QStringLiteral("Configure your email sending service"), true,
                     parent),
      has_secret_(std::move(has_secret)) {
    add_heading(QStringLiteral("Email Provider Configuration"));
    add_description(QStringLiteral("Configure your email sending service. You can skip this step and configure it "
                                   "later in Settings."));
    auto* row = new QFormLayout();
    provider_combo_ = new QComboBox(this);
    provider_combo_->setObjectName(QStringLiteral("provider_combo"));
    // The entry texts double as values: provider() returns the current text, problems() and
    // update_view() compare it with these constants, and set_data() looks it up again. Changing a
    // text therefore also changes what earlier data matches.
    provider_combo_->addItems({QString::fromLatin1(CHOICE_NONE), QString::fromLatin1(CHOICE_SENDGRID),
                               QString::fromLatin1(CHOICE_SMTP), QString::fromLatin1(CHOICE_LATER)});
    auto* choice_row = new QHBoxLayout();
    choice_row->addWidget(provider_combo_, 1);
    auto* help = new ContextualHelpButton(QStringLiteral("email-provider"),
                                          QStringLiteral("How to choose and set up a provider"), this);
    connect(help, &ContextualHelpButton::help_clicked, this, &EmailConfigStep::help_requested);
    choice_row->addWidget(help);
    row->addRow(QStringLiteral("Email Provider:"), choice_row);
    content_layout()->addLayout(row);
    // The two builders create the line edits that the tooltips and connections below use, so they
    // have to run first.
    sendgrid_group_ = build_sendgrid_group();
    smtp_group_ = build_smtp_group();
    content_layout()->addWidget(sendgrid_group_);
    content_layout()->addWidget(smtp_group_);
    help_label_ = new QLabel(this);
    help_label_->setWordWrap(true);
    help_label_->setStyleSheet(muted_style(12));
    content_layout()->addWidget(help_label_);
    status_label_ = new QLabel(this);
    status_label_->setObjectName(QStringLiteral("email_status"));
    status_label_->setWordWrap(true);
    content_layout()->addWidget(status_label_);
    content_layout()->addStretch();

    // The shared tooltip texts, with their longer explanations.
    auto* tooltips = new TooltipManager(QString(), TooltipConfig(), this);
    const std::pair<QWidget*, const char*> tipped[]{
        {api_key_edit_, "api_key_input"}, {host_edit_, "smtp_host_input"}, {port_edit_, "smtp_port_input"}};
    // An id without tooltip content is passed over, and its field simply gets no tooltip.
    for (const auto& [widget, id] : tipped)
        if (const std::optional<TooltipContent> content = tooltips->get_tooltip_content(QLatin1String(id)))
            tooltips->register_widget(widget, QLatin1String(id), content->get_tooltip_text(true));

    // Connected last, because update_view() touches both groups and both labels. It also calls
    // has_secret_ at least twice per keystroke, so the callback should be quick.
    connect(provider_combo_, &QComboBox::currentIndexChanged, this, &EmailConfigStep::update_view);
    for (QLineEdit* edit : {api_key_edit_, host_edit_, port_edit_, user_edit_, password_edit_})
        connect(edit, &QLineEdit::textChanged, this, &EmailConfigStep::update_view);
    // Filling the combo box came before the connection and triggered nothing, so the first view
    // has to be set up by hand.
    update_view();
}

QGroupBox* EmailConfigStep::build_sendgrid_group() {
    auto* group = new QGroupBox(QStringLiteral("SendGrid Configuration"), this);
    auto* form = new QFormLayout(group);
    api_key_edit_ = new QLineEdit(group);
    api_key_edit_->setObjectName(QStringLiteral("api_key_edit"));
    api_key_edit_->setEchoMode(QLineEdit::Password);
    auto* key_row = new QHBoxLayout();
    key_row->addWidget(api_key_edit_, 1);
    key_row->addWidget(settings_fields::show_button(api_key_edit_, "show_api_key", group));
    form->addRow(QStringLiteral("API Key:"), key_row);
    QPushButton* test = nullptr;
    // test_row() hands back the button and the status label through the two pointers, so
    // test_button_ can only be set after this call.
    form->addRow(settings_fields::test_row(&test, &test_status_, "test_api_key_button", "test_api_key_status", group));
    test_button_ = test;
    connect(test_button_, &QPushButton::clicked, this, &EmailConfigStep::test_api_key);
    auto* note = new QLabel(QStringLiteral("Create a key in your SendGrid account under Settings > API Keys, with "
                                           "Mail Send access."),
                            group);
    note->setWordWrap(true);
    note->setStyleSheet(muted_style(11));
    form->addRow(note);
    return group;
}

QGroupBox* EmailConfigStep::build_smtp_group() {
    auto* group = new QGroupBox(QStringLiteral("SMTP Configuration"), this);
    auto* form = new QFormLayout(group);
    host_edit_ = settings_fields::line_edit("smtp_host_edit", QStringLiteral("smtp.example.org"), group);
    port_edit_ = settings_fields::line_edit("smtp_port_edit", QStringLiteral("587"), group);
    user_edit_ = settings_fields::line_edit("smtp_user_edit", QStringLiteral("username"), group);
    password_edit_ = settings_fields::line_edit("smtp_password_edit", QString(), group);
    password_edit_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("SMTP Host:"), host_edit_);
    form->addRow(QStringLiteral("SMTP Port:"), port_edit_);
    form->addRow(QStringLiteral("Username:"), user_edit_);
    form->addRow(QStringLiteral("Password:"), password_edit_);
    return group;
}

// Looks only at the form of the key: the prefix, at least 11 characters in all, and no control
// characters. A key that passes may still be refused by the service.
bool EmailConfigStep::api_key_format_ok(const QString& key) {
    return key.startsWith(QLatin1String(API_KEY_PREFIX)) && key.size() > 10 &&
           !ImapConnectionTester::has_control_character(key);
}

// Accepts a whole number from 1 to 65535 written in plain digits. "587" and "00587" pass; "0",
// "65536", "+587" and an empty text do not.
bool EmailConfigStep::port_ok(const QString& port) {
    if (port.isEmpty() || port.size() > 5)
        return false;
    // Checked digit by digit because toInt() alone would also take a sign or surrounding spaces.
    // With at most five digits the value cannot exceed 99999, so toInt() cannot overflow.
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

QString EmailConfigStep::provider() const {
    return provider_combo_->currentText();
}

// Trimmed, so that blanks picked up when pasting a key do not count. A field holding only blanks
// is treated as empty.
QString EmailConfigStep::api_key() const {
    return api_key_edit_->text().trimmed();
}

// Not trimmed, unlike the other entries, since blanks can be part of a password.
QString EmailConfigStep::smtp_password() const {
    return password_edit_->text();
}

// True when the chosen provider has the secret it needs, either typed now or already stored. The
// two choices without a provider need none and end at the final return.
bool EmailConfigStep::has_provider_secret() const {
    if (provider() == QLatin1String(CHOICE_SENDGRID))
        return !api_key().isEmpty() || has_secret_(CredentialType::SENDGRID_API_KEY);
    // A server without login needs no password.
    if (provider() == QLatin1String(CHOICE_SMTP))
        return user_edit_->text().trimmed().isEmpty() || !smtp_password().isEmpty() ||
               has_secret_(CredentialType::SMTP_PASSWORD);
    return true;
}

// Lists everything wrong with the current choice; an empty list means the step is valid. The
// choices without a provider have nothing to check.
QStringList EmailConfigStep::problems() const {
    QStringList found;
    if (provider() == QLatin1String(CHOICE_SENDGRID)) {
        // A blank key is accepted only if one is stored. Without a stored key the empty text fails
        // the prefix test below, so no separate message is needed. A typed key is checked even
        // when another is stored.
        const bool keep_stored = api_key().isEmpty() && has_secret_(CredentialType::SENDGRID_API_KEY);
        if (!keep_stored && !api_key_format_ok(api_key()))
            found << QStringLiteral("API key should start with '%1'").arg(QLatin1String(API_KEY_PREFIX));
    } else if (provider() == QLatin1String(CHOICE_SMTP)) {
        if (host_edit_->text().trimmed().isEmpty())
            found << QStringLiteral("SMTP host is required");
        if (!port_ok(port_edit_->text().trimmed()))
            found << QStringLiteral("SMTP port must be a number from 1 to 65535");
        if (!has_provider_secret())
            found << QStringLiteral("A password is required for the user name");
        // Checks the raw texts, before the trimming that get_data() applies to host and user name.
        // The port is left out because port_ok() admits digits only.
        for (QLineEdit* edit : {host_edit_, user_edit_, password_edit_})
            if (ImapConnectionTester::has_control_character(edit->text())) {
                // The loop stops at the first hit so that the message appears once, however many
                // fields are affected.
                found << QStringLiteral("Entries cannot contain line breaks or other control characters");
                break;
            }
    }
    return found;
}

// Brings the whole page in line with the current entries. Hidden groups keep their text, so
// switching to another provider and back loses nothing.
void EmailConfigStep::update_view() {
    const QString choice = provider();
    const bool sendgrid = choice == QLatin1String(CHOICE_SENDGRID);
    const bool smtp = choice == QLatin1String(CHOICE_SMTP);
    sendgrid_group_->setVisible(sendgrid);
    smtp_group_->setVisible(smtp);
    api_key_edit_->setPlaceholderText(has_secret_(CredentialType::SENDGRID_API_KEY)
                                          ? QStringLiteral("Leave blank to keep the stored key")
                                          : QStringLiteral("SG.xxxxxxxxxxxxxxxxxxxxxxxx"));
    password_edit_->setPlaceholderText(has_secret_(CredentialType::SMTP_PASSWORD)
                                           ? QStringLiteral("Leave blank to keep the stored password")
                                           : QString());
    if (sendgrid)
        help_label_->setText(QStringLiteral("SendGrid is recommended for reliable email delivery with analytics."));
    else if (smtp)
        help_label_->setText(QStringLiteral("Use SMTP for direct email server connection."));
    else if (choice == QLatin1String(CHOICE_LATER))
        help_label_->setText(QStringLiteral("You can configure email settings later from Settings > Email Provider."));
    else
        help_label_->clear();
    const QStringList found = problems();
    // Nothing typed yet is not an error worth a red line.
    const bool untouched =
        (sendgrid && api_key().isEmpty()) || (smtp && host_edit_->text().isEmpty() && port_edit_->text().isEmpty());
    if (found.isEmpty() || untouched)
        status_label_->clear();
    else
        show_tone(status_label_, found.join(QStringLiteral("; ")), TextTone::ERROR);
    // Validity follows the list, not the visible message. SMTP with host and port both blank shows
    // no error, yet it has at least two problems and the step stays invalid.
    set_valid(found.isEmpty());
}

// Checks the format locally and sends nothing to SendGrid. The result goes to a label of its own,
// apart from the status line that update_view() writes.
void EmailConfigStep::test_api_key() {
    const QString key = api_key();
    if (key.isEmpty()) {
        show_tone(test_status_, QStringLiteral("Please enter an API key first"), TextTone::WARNING);
    } else if (api_key_format_ok(key)) {
        show_tone(test_status_, QStringLiteral("API key format looks correct"), TextTone::SUCCESS);
        logger.info(QStringLiteral("SendGrid API key validated (format check)"));
    } else {
        show_tone(test_status_, QStringLiteral("API key should start with '%1'").arg(QLatin1String(API_KEY_PREFIX)),
                  TextTone::ERROR);
    }
}

// Only logs which choice was made, without any key or password, and cannot fail. Storing the
// entries is left to the code that reads them through the getters.
bool EmailConfigStep::save() {
    if (provider() == QLatin1String(CHOICE_SENDGRID))
        logger.info(QStringLiteral("SendGrid configuration saved"));
    else if (provider() == QLatin1String(CHOICE_SMTP))
        logger.info(QStringLiteral("SMTP configuration saved"));
    else
        logger.info(QStringLiteral("Email configuration skipped"));
    return true;
}

// Leaves out the API key and the password, so the map can be passed on without carrying secrets.
// The server fields are included only while SMTP is chosen.
QVariantMap EmailConfigStep::get_data() const {
    QVariantMap data{{KEY_PROVIDER, provider()}};
    if (provider() == QLatin1String(CHOICE_SMTP)) {
        data.insert(KEY_HOST, host_edit_->text().trimmed());
        data.insert(KEY_PORT, port_edit_->text().trimmed());
        data.insert(KEY_USER, user_edit_->text().trimmed());
    }
    return data;
}

void EmailConfigStep::set_data(const QVariantMap& data) {
    // An unknown or missing provider gives -1, and the current choice then stays.
    const int index = provider_combo_->findText(data.value(KEY_PROVIDER).toString());
    if (index >= 0)
        provider_combo_->setCurrentIndex(index);
    const std::pair<QString, QLineEdit*> fields[]{
        {KEY_HOST, host_edit_}, {KEY_PORT, port_edit_}, {KEY_USER, user_edit_}};
    // Empty values are skipped, so this can fill or replace an entry but not clear one.
    for (const auto& [key, edit] : fields)
        if (const QString value = data.value(key).toString(); !value.isEmpty())
            edit->setText(value);
    // Setting values equal to the present ones emits no signal, so the view is refreshed here in
    // any case.
    update_view();
}

} // namespace brevlon
