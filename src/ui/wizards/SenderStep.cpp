/*
 * Collects the organization name and the sender's identity, showing a live preview of how they
 * will look. Each edit of a field runs refresh(), which rebuilds the preview, lists what
 * problems() finds and makes the step valid only when that list is empty. save() merely logs; the
 * entries leave through get_data() as trimmed text, under the keys that WizardSettingsApplier
 * reads when it writes the settings. set_data() fills the fields again from such a map.
 */
#include "ui/wizards/SenderStep.h"

#include "services/imap/ImapConnectionTester.h"
#include "ui/settings/SettingsFields.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

namespace {

// The same four names appear as literals in WizardSettingsApplier::apply() and in the "sender"
// schema of WizardProgressFile.cpp; change them together, or entries are silently dropped.
const QString KEY_ORG = QStringLiteral("org_name");
const QString KEY_NAME = QStringLiteral("sender_name");
const QString KEY_EMAIL = QStringLiteral("sender_email");
const QString KEY_REPLY = QStringLiteral("reply_to");

} // namespace

SenderStep::SenderStep(QWidget* parent)
    : BaseWizardStep(QStringLiteral("Sender Info"), QStringLiteral("Set up your sender information"), false, parent) {
    add_heading(QStringLiteral("Sender Information"));
    add_description(QStringLiteral("Configure how your organization appears to email recipients. This information "
                                   "will be used as the 'From' address in your emails."));
    auto* group = new QGroupBox(QStringLiteral("Your Organization"), this);
    auto* form = new QFormLayout(group);
    org_edit_ = settings_fields::line_edit("org_name_edit", QStringLiteral("Your Nonprofit Name"), group);
    name_edit_ = settings_fields::line_edit("sender_name_edit", QStringLiteral("Newsletter Team"), group);
    email_edit_ = settings_fields::line_edit("sender_email_edit", QStringLiteral("newsletter@example.org"), group);
    reply_edit_ = settings_fields::line_edit("reply_to_edit", QStringLiteral("Same as sender email if blank"), group);
    form->addRow(QStringLiteral("Organization Name:"), org_edit_);
    form->addRow(QStringLiteral("Sender Name:"), name_edit_);
    form->addRow(QStringLiteral("Sender Email:"), email_edit_);
    form->addRow(QStringLiteral("Reply-To Email:"), reply_edit_);
    content_layout()->addWidget(group);

    auto* preview_group = new QGroupBox(QStringLiteral("Email Preview"), this);
    auto* preview_layout = new QVBoxLayout(preview_group);
    preview_ = new QLabel(preview_group);
    preview_->setObjectName(QStringLiteral("sender_preview"));
    preview_->setStyleSheet(QStringLiteral("font-family: monospace;"));
    preview_->setTextFormat(Qt::PlainText);
    preview_layout->addWidget(preview_);
    content_layout()->addWidget(preview_group);

    auto* tip = new QLabel(QStringLiteral("Tip: Use a recognizable sender name so recipients know who you are. Avoid "
                                          "generic names like 'noreply' which can reduce engagement."),
                           this);
    tip->setWordWrap(true);
    tip->setStyleSheet(muted_style(11));
    content_layout()->addWidget(tip);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("sender_status"));
    status_->setWordWrap(true);
    content_layout()->addWidget(status_);
    content_layout()->addStretch();

    for (QLineEdit* edit : {org_edit_, name_edit_, email_edit_, reply_edit_})
        connect(edit, &QLineEdit::textChanged, this, &SenderStep::refresh);
    // The connections react only to later edits, so this call fills the preview and sets the
    // validity for the empty form.
    refresh();
}

// Name and sender address are required. The organization may stay blank, and a blank reply-to is
// accepted because it means the sender address is used.
QStringList SenderStep::problems() const {
    QStringList found;
    if (name_edit_->text().trimmed().isEmpty())
        found << QStringLiteral("Sender name is required");
    if (!settings_fields::is_address(email_edit_->text().trimmed()))
        found << QStringLiteral("Valid sender email is required");
    const QString reply = reply_edit_->text().trimmed();
    if (!reply.isEmpty() && !settings_fields::is_address(reply))
        found << QStringLiteral("Reply-to email is invalid");
    // Looks at the untrimmed text, unlike the checks above. The loop stops at the first hit, so
    // the message is listed once even when both names are affected.
    for (QLineEdit* edit : {org_edit_, name_edit_})
        if (ImapConnectionTester::has_control_character(edit->text())) {
            found << QStringLiteral("Names cannot contain line breaks or other control characters");
            break;
        }
    return found;
}

void SenderStep::refresh() {
    const QString name = name_edit_->text().trimmed();
    const QString email = email_edit_->text().trimmed();
    const QString org = org_edit_->text().trimmed();
    // Blank fields are previewed with sample text, which does not make them valid: an empty name
    // shows as "Newsletter" while the status line still asks for a name. Passing the three values
    // in one arg() call replaces the markers in a single pass, so a name containing "%2" is not
    // overwritten by the address.
    preview_->setText(QStringLiteral("From: %1 <%2>\nOrganization: %3")
                          .arg(name.isEmpty() ? QStringLiteral("Newsletter") : name,
                               email.isEmpty() ? QStringLiteral("newsletter@example.org") : email,
                               org.isEmpty() ? QStringLiteral("Your Organization") : org));
    const QStringList found = problems();
    // With no problems the joined text is empty, which also clears an earlier message.
    status_->setText(found.join(QStringLiteral("; ")));
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(text_tone_colour(TextTone::ERROR).name()));
    set_valid(found.isEmpty());
}

bool SenderStep::save() {
    logger.info(
        QStringLiteral("Sender configured: %1 <%2>").arg(name_edit_->text().trimmed(), email_edit_->text().trimmed()));
    return true;
}

QVariantMap SenderStep::get_data() const {
    return {{KEY_ORG, org_edit_->text().trimmed()},
            {KEY_NAME, name_edit_->text().trimmed()},
            {KEY_EMAIL, email_edit_->text().trimmed()},
            {KEY_REPLY, reply_edit_->text().trimmed()}};
}

void SenderStep::set_data(const QVariantMap& data) {
    const std::pair<QString, QLineEdit*> fields[]{
        {KEY_ORG, org_edit_}, {KEY_NAME, name_edit_}, {KEY_EMAIL, email_edit_}, {KEY_REPLY, reply_edit_}};
    // Missing or empty values leave a field as it is, so this cannot be used to clear one. Where
    // setText() changes the text, refresh() runs through the signal, so preview and validity
    // follow without a separate call.
    for (const auto& [key, edit] : fields)
        if (const QString value = data.value(key).toString(); !value.isEmpty())
            edit->setText(value);
}

} // namespace brevlon
