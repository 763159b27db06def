/*
 * Joins the provider cards and the SendGrid, SMTP, unsubscribe and IMAP groups into one settings
 * page and keeps them in step with each other. The selected card is the only record of the chosen
 * provider; provider() reads it back each time it is needed. A new choice runs through
 * on_provider_changed(), which tells the groups, signals the tracking availability and redraws the
 * banner. Results of the SendGrid connection test come in through on_tracking_states_changed().
 * Loading and resetting end with an explicit on_provider_changed(), so that the dependent parts
 * are worked out from the new values.
 */
#include "ui/settings/ProviderSettingsTab.h"

#include "services/SettingsManager.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ConfigurationPathBanner.h"
#include "ui/common/ProviderCard.h"
#include "ui/settings/ImapSettingsSection.h"
#include "ui/settings/SendGridSettingsGroup.h"
#include "ui/settings/SettingsFields.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SmtpSettingsGroup.h"
#include "ui/settings/UnsubscribeSettingsGroup.h"

#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brevlon {

// The groups are built in page order, and the order also matters to the code: the IMAP section
// takes a reference to the SMTP group, so smtp_ must exist first, and the connections below need
// provider_cards_, which build_provider_group() creates.
ProviderSettingsTab::ProviderSettingsTab(CredentialStore& credentials, SettingsManager& settings,
                                         const EndpointOverrides& endpoints, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* layout = settings_fields::page_layout(this);
    banner_ = new ConfigurationPathBanner(this);
    layout->addWidget(banner_);
    layout->addWidget(build_provider_group());
    sendgrid_ = new SendGridSettingsGroup(credentials, endpoints, this);
    layout->addWidget(sendgrid_);
    smtp_ = new SmtpSettingsGroup(credentials, settings, endpoints, this);
    layout->addWidget(smtp_);
    unsubscribe_ = new UnsubscribeSettingsGroup(settings, this);
    layout->addWidget(unsubscribe_);
    imap_ = new ImapSettingsSection(credentials, settings, *smtp_, endpoints, this);
    layout->addWidget(imap_);
    layout->addStretch();

    connect(provider_cards_, &CardSelectionGroup::selection_changed, this, &ProviderSettingsTab::on_provider_changed);
    connect(sendgrid_, &SendGridSettingsGroup::tracking_states_changed, this,
            &ProviderSettingsTab::on_tracking_states_changed);
    connect(unsubscribe_, &UnsubscribeSettingsGroup::method_changed, this, &ProviderSettingsTab::update_banner);
    connect(imap_, &ImapSettingsSection::path_changed, this, &ProviderSettingsTab::update_banner);

    // Qt calls slots in the order they were connected, so on_provider_changed() has already
    // updated the groups when a card selection is passed on as changed().
    connect(provider_cards_, &CardSelectionGroup::selection_changed, this, &ProviderSettingsTab::changed);
    connect(sendgrid_, &SendGridSettingsGroup::changed, this, &ProviderSettingsTab::changed);
    connect(smtp_, &SmtpSettingsGroup::changed, this, &ProviderSettingsTab::changed);
    connect(unsubscribe_, &UnsubscribeSettingsGroup::changed, this, &ProviderSettingsTab::changed);
    connect(imap_, &ImapSettingsSection::changed, this, &ProviderSettingsTab::changed);
}

QGroupBox* ProviderSettingsTab::build_provider_group() {
    auto* group = new QGroupBox(QStringLiteral("Active Email Provider"), this);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(settings_labels::hint(
        QStringLiteral("Select which provider to use for sending. You can configure both below."), group));
    provider_cards_ = new CardSelectionGroup(group);
    provider_cards_->setObjectName(QStringLiteral("provider_cards"));
    // A card's identifier is the same text that is stored as the email provider setting, so
    // provider_kind_from_value() can read both.
    provider_cards_->add_card(
        new ProviderCard(provider_kind_value(ProviderKind::SENDGRID), QStringLiteral("SendGrid"),
                         QStringLiteral("Reliable delivery with analytics, open/click tracking")));
    provider_cards_->add_card(new ProviderCard(provider_kind_value(ProviderKind::SMTP),
                                               QStringLiteral("SMTP (Generic)"),
                                               QStringLiteral("Direct sending via your own email server")));
    layout->addWidget(provider_cards_);
    return group;
}

// A stored provider that is not recognised falls back to SendGrid. The groups load before
// on_provider_changed() because that call reads the unsubscribe and IMAP state for the banner. The
// connection test runs only when SendGrid is chosen and a key was stored; it works on its own
// thread, so its answer comes after this method has returned.
void ProviderSettingsTab::load() {
    const ProviderKind stored =
        provider_kind_from_value(settings_.get_email_provider()).value_or(ProviderKind::SENDGRID);
    provider_cards_->set_selected(provider_kind_value(stored));
    const bool has_key = sendgrid_->load();
    smtp_->load();
    unsubscribe_->load();
    imap_->load();
    on_provider_changed();
    if (provider() == ProviderKind::SENDGRID && has_key)
        sendgrid_->test_connection();
}

void ProviderSettingsTab::store() {
    sendgrid_->store();
    smtp_->store();
    // With no card selected SendGrid is stored, the same fallback that load() uses.
    settings_.set_email_provider(provider_kind_value(provider().value_or(ProviderKind::SENDGRID)));
    unsubscribe_->store();
    imap_->store();
}

// Both groups are checked whichever provider is chosen, but the SMTP credentials are demanded only
// when SMTP is the chosen one. With SendGrid chosen, incomplete SMTP details therefore do not
// block a save through this flag.
void ProviderSettingsTab::validate(bool require_credentials, SettingsProblems& problems) const {
    const std::optional<ProviderKind> chosen = provider();
    sendgrid_->validate(chosen == ProviderKind::SENDGRID, require_credentials, problems);
    smtp_->validate(chosen == ProviderKind::SMTP && require_credentials, problems);
}

void ProviderSettingsTab::reset() {
    // SendGrid rather than no provider at all: a save must always store a
    // provider that can send.
    provider_cards_->set_selected(provider_kind_value(ProviderKind::SENDGRID));
    unsubscribe_->reset();
    sendgrid_->reset();
    smtp_->reset();
    imap_->reset();
    on_provider_changed();
}

// Empty when no card is selected, or when the card's value matches no known provider. Callers
// either supply a fallback or treat it as no choice made.
std::optional<ProviderKind> ProviderSettingsTab::provider() const {
    const std::optional<QString> selected = provider_cards_->get_selected();
    return selected ? provider_kind_from_value(*selected) : std::nullopt;
}

// The order matters. For SMTP the SendGrid tracking states are dropped first, so that the
// unsubscribe group and the receivers of the signal read them as unknown. The IMAP section learns
// the provider before the banner is drawn from it. Going back to SendGrid does not bring the
// states back; that takes another connection test.
void ProviderSettingsTab::on_provider_changed() {
    const std::optional<ProviderKind> chosen = provider();
    sendgrid_->set_active(chosen == ProviderKind::SENDGRID);
    smtp_->set_active(chosen == ProviderKind::SMTP);
    if (chosen == ProviderKind::SMTP)
        sendgrid_->forget_tracking_states();
    unsubscribe_->update_availability(chosen, sendgrid_->subscription_tracking());
    emit tracking_availability_changed();
    imap_->set_provider(chosen);
    update_banner();
}

void ProviderSettingsTab::on_tracking_states_changed(bool learned) {
    if (learned) {
        // What the account allows is no edit of the user's (the test's
        // answer may arrive well after the page loaded).
        const QSignalBlocker quiet(this);
        unsubscribe_->update_availability(provider(), sendgrid_->subscription_tracking());
    }
    emit tracking_availability_changed();
}

// Builds the path from left to right; a step marked false stands for a choice that is still open.
// SMTP with the mailto method, scanning on and separate credentials gives SMTP, Email Request,
// IMAP (separate), all true. Without scanning the path ends at Email Request.
void ProviderSettingsTab::update_banner() {
    const std::optional<ProviderKind> chosen = provider();
    if (!chosen) {
        banner_->clear_path();
        return;
    }
    QList<PathStep> steps{
        {chosen == ProviderKind::SENDGRID ? QStringLiteral("SendGrid") : QStringLiteral("SMTP"), true}};
    // An empty method equals neither constant, so it reaches the last branch and shows Unsubscribe
    // as an open step.
    const std::optional<QString> method = unsubscribe_->method();
    if (method == UnsubscribeSettingsGroup::TRACKING) {
        steps.append({QStringLiteral("SendGrid Tracking"), true});
    } else if (method == UnsubscribeSettingsGroup::MAILTO) {
        steps.append({QStringLiteral("Email Request"), true});
        if (imap_->scanning()) {
            const std::optional<QString> source = imap_->credential_source();
            if (source == ImapSettingsSection::SMTP_CREDS)
                steps.append({QStringLiteral("IMAP (SMTP creds)"), true});
            else if (source == ImapSettingsSection::SEPARATE_CREDS)
                steps.append({QStringLiteral("IMAP (separate)"), true});
            else
                steps.append({QStringLiteral("IMAP"), false});
        }
    } else {
        steps.append({QStringLiteral("Unsubscribe"), false});
    }
    banner_->set_path_steps(steps);
}

} // namespace brevlon
