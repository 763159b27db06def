/*
 * Builds the settings page for the organization and the sender identity, with a live preview of
 * the From and Reply-To headers. load() copies the stored values into the fields and store()
 * writes them back trimmed; in between, the widgets hold the edits. validate() changes nothing and
 * adds what it finds to a list the caller passes in, and store() checks nothing itself, so
 * validate() has to come first. Edits leave through two signals: changed for every input field,
 * identity_changed for the three that feed the preview.
 */
#include "ui/settings/SenderSettingsTab.h"

#include "services/SettingsManager.h"
#include "ui/settings/SettingsFields.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsProblems.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

SenderSettingsTab::SenderSettingsTab(SettingsManager& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* layout = settings_fields::page_layout(this);

    auto* organization = new QGroupBox(QStringLiteral("Organization"), this);
    auto* org_form = new QFormLayout(organization);
    org_name_edit_ = settings_fields::line_edit("org_name_edit", QStringLiteral("Your Nonprofit Name"), organization);
    org_form->addRow(QStringLiteral("Organization Name:"), org_name_edit_);
    org_address_edit_ = new QPlainTextEdit(organization);
    org_address_edit_->setObjectName(QStringLiteral("org_address_edit"));
    // A fixed height only: an expanding box would make its whole group grow with the page.
    org_address_edit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab moves on to the next field instead of putting a tab character into the address.
    org_address_edit_->setTabChangesFocus(true);
    org_address_edit_->setPlaceholderText(QStringLiteral("123 Main Street\nSuite 456\nAnytown, CA 90210"));
    org_address_edit_->setToolTip(QStringLiteral("Physical address required by CAN-SPAM for email compliance.\n"
                                                 "Enter on multiple lines as you would on an envelope."));
    org_form->addRow(QStringLiteral("Organization Address:"), org_address_edit_);
    layout->addWidget(organization);

    auto* identity = new QGroupBox(QStringLiteral("Sender Identity"), this);
    auto* identity_form = new QFormLayout(identity);
    from_name_edit_ = settings_fields::line_edit("from_name_edit", QStringLiteral("Newsletter Team"), identity);
    identity_form->addRow(QStringLiteral("From Name:"), from_name_edit_);
    from_email_edit_ =
        settings_fields::line_edit("from_email_edit", QStringLiteral("newsletter@yourorg.org"), identity);
    identity_form->addRow(QStringLiteral("From Email:"), from_email_edit_);
    reply_to_edit_ =
        settings_fields::line_edit("reply_to_edit", QStringLiteral("Same as From Email if blank"), identity);
    identity_form->addRow(QStringLiteral("Reply-To Email:"), reply_to_edit_);
    layout->addWidget(identity);

    auto* preview = new QGroupBox(QStringLiteral("Email Header Preview"), this);
    auto* preview_layout = new QVBoxLayout(preview);
    header_preview_ = new QLabel(preview);
    header_preview_->setObjectName(QStringLiteral("header_preview"));
    header_preview_->setTextFormat(Qt::PlainText);
    header_preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The theme's input colours, so that the preview reads in the dark theme too.
    set_scaled_style(header_preview_, [this] {
        org_address_edit_->setFixedHeight(scaled(100));
        return QStringLiteral("padding: %1px; background-color: palette(base); "
                              "color: palette(text); border-radius: %2px;")
            .arg(scaled(12))
            .arg(scaled(4));
    });
    preview_layout->addWidget(header_preview_);
    layout->addWidget(preview);

    auto* tip = settings_labels::hint(QStringLiteral("Tip: Use a recognizable sender name so recipients know who "
                                                     "you are. Avoid generic names like 'noreply' which can reduce "
                                                     "engagement."),
                                      this);
    tip->setObjectName(QStringLiteral("sender_tip"));
    layout->addWidget(tip);
    layout->addStretch();

    // The organization's name and address do not appear in the preview, so they are left out here.
    // The label is updated before identity_changed goes out, so a listener finds it current.
    for (QLineEdit* edit : {from_name_edit_, from_email_edit_, reply_to_edit_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            update_preview();
            emit identity_changed();
        });
    // Qt calls slots in the order they were connected, so for the identity fields changed follows
    // the preview update and identity_changed.
    for (QLineEdit* edit : {org_name_edit_, from_name_edit_, from_email_edit_, reply_to_edit_})
        connect(edit, &QLineEdit::textChanged, this, &SenderSettingsTab::changed);
    connect(org_address_edit_, &QPlainTextEdit::textChanged, this, &SenderSettingsTab::changed);
    update_preview();
}

// setText() emits textChanged whenever the text differs, so loading raises changed and
// identity_changed just as typing does. An owner that tracks unsaved edits has to ignore them
// during this call.
void SenderSettingsTab::load() {
    org_name_edit_->setText(settings_.get_organization_name());
    org_address_edit_->setPlainText(settings_.get_organization_address());
    from_name_edit_->setText(settings_.get_sender_name());
    from_email_edit_->setText(settings_.get_sender_email());
    reply_to_edit_->setText(settings_.get_reply_to());
    // Fields whose text stays the same emit nothing, so the preview is refreshed here without
    // relying on the signals.
    update_preview();
}

void SenderSettingsTab::store() {
    const QString org_name = org_name_edit_->text().trimmed();
    const QString org_address = org_address_edit_->toPlainText().trimmed();
    const QString sender_name = from_name_edit_->text().trimmed();
    const QString sender_email = from_email_edit_->text().trimmed();
    settings_.set_organization_name(org_name);
    settings_.set_organization_address(org_address);
    settings_.set_sender_name(sender_name);
    settings_.set_sender_email(sender_email);
    settings_.set_reply_to(reply_to_edit_->text().trimmed());
    // The arg() with several strings fills all places in one pass, so a "%1" typed into a name is
    // not taken for a placeholder. The address is cut to its first 50 characters.
    logger.info(QStringLiteral("Sender info saved: org=%1, address=%2, from=%3 <%4>")
                    .arg(org_name, org_address.left(50), sender_name, sender_email));
}

// Both addresses are optional: a blank field, or one with only spaces, passes. They are trimmed as
// in store(), so the text checked is the text that would be saved.
void SenderSettingsTab::validate(SettingsProblems& problems) const {
    const QString from = from_email_edit_->text().trimmed();
    if (!from.isEmpty() && !settings_fields::is_address(from))
        problems.add(QStringLiteral("Invalid sender email format"));
    const QString reply_to = reply_to_edit_->text().trimmed();
    if (!reply_to.isEmpty() && !settings_fields::is_address(reply_to))
        problems.add(QStringLiteral("Invalid reply-to email format"));
    // The organization address is not checked this way, as it is meant to span several lines.
    problems.check_single_line("Organization name", org_name_edit_->text());
    problems.check_single_line("From name", from_name_edit_->text());
}

// Clears the widgets only. settings_ keeps its values until store(), so load() can still bring
// them back.
void SenderSettingsTab::reset() {
    for (QLineEdit* edit : {org_name_edit_, from_name_edit_, from_email_edit_, reply_to_edit_})
        edit->clear();
    org_address_edit_->clear();
    update_preview();
}

// Gives what is in the field now, saved or not. A blank field gives an empty string, without the
// fallback to the From address that the preview applies.
QString SenderSettingsTab::reply_to() const {
    return reply_to_edit_->text().trimmed();
}

void SenderSettingsTab::update_preview() {
    const QString name = from_name_edit_->text().isEmpty() ? QStringLiteral("Newsletter") : from_name_edit_->text();
    const QString from =
        from_email_edit_->text().isEmpty() ? QStringLiteral("newsletter@yourorg.org") : from_email_edit_->text();
    const QString reply_to = reply_to_edit_->text().isEmpty() ? from : reply_to_edit_->text();
    header_preview_->setText(QStringLiteral("From: %1 <%2>\nReply-To: %3").arg(name, from, reply_to));
}

} // namespace brevlon
