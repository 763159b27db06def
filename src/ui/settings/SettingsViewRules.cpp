// What follows from the user's choices: enabled cards, forced selections,
// tracking boxes, the banner, status lines and the header preview.
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ConfigurationPathBanner.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsView.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace brevlon {

namespace {

// These ids must match, character for character, the first argument of the ProviderCard objects
// built for the provider tab. They tie the rules to the cards, and a mismatch compiles without any
// warning.
const QString SENDGRID = QStringLiteral("sendgrid");
const QString SMTP = QStringLiteral("smtp");
const QString SENDGRID_TRACKING = QStringLiteral("sendgrid_tracking");
const QString MAILTO = QStringLiteral("mailto");
const QString SMTP_CREDS = QStringLiteral("smtp_creds");
const QString SEPARATE_CREDS = QStringLiteral("separate_creds");

// Leaves a selection that is already right alone, so a rule that runs again doesn't select the
// same card twice. An empty selection differs from every id, so with nothing chosen the given card
// is selected.
void select_if_different(CardSelectionGroup* group, const QString& id) {
    if (group->get_selected() != id)
        group->set_selected(id);
}

// Holds bare pointers, so the texts must outlive the call that uses them. The callers pass string
// literals, which always do.
struct TrackingTexts {
    const char* enabled;
    const char* disabled_in_account;
};

// Sets a tracking box without the change signal: the rules, not the user, moved it.
void derive_tracking_box(QCheckBox* box, const std::optional<QString>& provider, std::optional<bool> state, bool wish,
                         const TrackingTexts& texts) {
    // Signals stay blocked until the function returns, on the early return as well as at the end,
    // and the blocker then restores the earlier state.
    const QSignalBlocker quiet(box);
    // The state has three values, and an empty optional equals neither true nor false. Only a
    // confirmed true enables the box; unknown and false both fall through.
    if (provider == SENDGRID && state == true) {
        box->setEnabled(true);
        box->setChecked(wish);
        box->setToolTip(QString::fromUtf8(texts.enabled));
        return;
    }
    box->setEnabled(false);
    // Only the box is cleared, not the wish. With a wish of true and an unknown state the box is
    // off and disabled; once the state becomes true, the next call ticks it again.
    box->setChecked(false);
    if (provider != SENDGRID)
        box->setToolTip(QStringLiteral("Requires SendGrid as email provider"));
    else if (state == false)
        box->setToolTip(QString::fromUtf8(texts.disabled_in_account));
    else
        box->setToolTip(QStringLiteral("Test SendGrid connection to check tracking availability"));
}

} // namespace

// Reads the cards each time, so there is no second copy to keep in step. The result can be empty,
// and callers must allow for a value that is neither of the two ids.
std::optional<QString> SettingsView::provider() const {
    return provider_cards_->get_selected();
}

// Needs the cards and the scanning box to exist already. The slots take no arguments and look up
// the current state themselves, so they can also be called directly to bring the page in line.
void SettingsView::connect_rules() {
    connect(provider_cards_, &CardSelectionGroup::selection_changed, this, &SettingsView::on_provider_changed);
    connect(unsubscribe_cards_, &CardSelectionGroup::selection_changed, this,
            &SettingsView::on_unsubscribe_method_changed);
    connect(imap_credential_cards_, &CardSelectionGroup::selection_changed, this,
            &SettingsView::on_credential_source_changed);
    connect(inbox_scanning_check_, &QCheckBox::toggled, this, &SettingsView::on_inbox_scanning_changed);
}

void SettingsView::mark_changed() {
    // Skips everything, the status lines included. Code that changes fields while the flag is set
    // has to call update_config_status itself if those lines should follow.
    if (suppress_changes_)
        return;
    has_changes_ = true;
    settings_labels::show_status(save_status_, QStringLiteral("Unsaved changes"), "#e67e22");
    update_config_status();
}

// Resets to unknown, which is not the same as false. Under SendGrid, an unknown subscription state
// disables both unsubscribe cards, while false leaves the mailto card available.
void SettingsView::forget_tracking_states() {
    subscription_tracking_.reset();
    open_tracking_.reset();
    click_tracking_.reset();
}

void SettingsView::on_provider_changed() {
    const std::optional<QString> chosen = provider();
    sendgrid_group_->setTitle(chosen == SENDGRID ? QStringLiteral("SendGrid Configuration (Active)")
                                                 : QStringLiteral("SendGrid Configuration"));
    smtp_group_->setTitle(chosen == SMTP ? QStringLiteral("SMTP Configuration (Active)")
                                         : QStringLiteral("SMTP Configuration"));
    // Must come before the two updates below, which read these states. Going from SendGrid to SMTP
    // and back therefore lands on unknown, and the states have to be filled again before the
    // tracking options open up.
    if (chosen == SMTP)
        forget_tracking_states();
    update_unsubscribe_availability();
    update_tracking_checkboxes();

    const bool smtp = chosen == SMTP;
    imap_credential_cards_->set_card_enabled(
        SMTP_CREDS, smtp, smtp ? QString() : QStringLiteral("Only available when using SMTP provider"));
    // The card was just disabled, so a selection left on it would point at a choice the user can
    // no longer make. With no provider chosen the selection is left as it is.
    if (chosen == SENDGRID && imap_credential_cards_->get_selected() == SMTP_CREDS)
        imap_credential_cards_->set_selected(SEPARATE_CREDS);
    // Comes last because the banner reads the card selections that the steps above may have moved.
    update_banner();
}

// Keeps the unsubscribe method in line with the provider. For example, SendGrid with tracking
// confirmed on disables mailto and selects sendgrid_tracking, while SMTP does the reverse. With no
// provider chosen, the cards are left untouched.
void SettingsView::update_unsubscribe_availability() {
    const std::optional<QString> chosen = provider();
    if (chosen == SMTP) {
        unsubscribe_cards_->set_card_enabled(SENDGRID_TRACKING, false,
                                             QStringLiteral("Requires SendGrid with Subscription Tracking enabled"));
        unsubscribe_cards_->set_card_enabled(MAILTO, true);
        select_if_different(unsubscribe_cards_, MAILTO);
    } else if (chosen == SENDGRID) {
        if (subscription_tracking_ == true) {
            unsubscribe_cards_->set_card_enabled(SENDGRID_TRACKING, true);
            unsubscribe_cards_->set_card_enabled(
                MAILTO, false, QStringLiteral("SendGrid Subscription Tracking is enabled - use SendGrid Tracking"));
            select_if_different(unsubscribe_cards_, SENDGRID_TRACKING);
        } else if (subscription_tracking_ == false) {
            unsubscribe_cards_->set_card_enabled(
                SENDGRID_TRACKING, false,
                QStringLiteral("Enable Subscription Tracking in SendGrid to use this option"));
            unsubscribe_cards_->set_card_enabled(MAILTO, true);
            select_if_different(unsubscribe_cards_, MAILTO);
        } else {
            // The state is unknown, so neither card can be offered yet. The current selection is
            // not changed, only made unavailable.
            const QString why = QStringLiteral("Test SendGrid connection to check tracking status");
            unsubscribe_cards_->set_card_enabled(SENDGRID_TRACKING, false, why);
            unsubscribe_cards_->set_card_enabled(MAILTO, false, why);
        }
    }
}

// The two boxes are judged separately: with open tracking true and click tracking false, the first
// follows its wish and the second is off with a tooltip about the account settings.
void SettingsView::update_tracking_checkboxes() {
    const std::optional<QString> chosen = provider();
    derive_tracking_box(
        track_opens_check_, chosen, open_tracking_, track_opens_wish_,
        {"Track when recipients open your emails", "Enable Open Tracking in your SendGrid account settings"});
    derive_tracking_box(track_clicks_check_, chosen, click_tracking_, track_clicks_wish_,
                        {"Track when recipients click links in your emails",
                         "Enable Click Tracking in your SendGrid account settings"});
}

void SettingsView::on_unsubscribe_method_changed() {
    // An empty selection takes the else branch too and gets the SendGrid text.
    if (unsubscribe_cards_->get_selected() == MAILTO) {
        unsubscribe_explanation_->setText(
            QStringLiteral("Recipients click a mailto: link to request removal. Use Tools → Process Unsubscribe "
                           "Requests to update their consent status."));
    } else {
        unsubscribe_explanation_->setText(
            QStringLiteral("SendGrid automatically adds an unsubscribe footer to emails. Your template's unsubscribe "
                           "links will use mailto: to your configured email. Use Tools → Process Unsubscribe "
                           "Requests to process incoming requests."));
    }
    update_banner();
}

void SettingsView::on_inbox_scanning_changed() {
    const bool scanning = inbox_scanning_check_->isChecked();
    imap_credential_cards_->setVisible(scanning);
    // Hiding doesn't clear the fields, so the entered server details are still there when scanning
    // is turned back on.
    imap_server_group_->setVisible(scanning);
    update_banner();
}

void SettingsView::on_credential_source_changed() {
    // No selection counts as not using SMTP, so the mirror is cleared and the separate credential
    // fields are shown.
    const bool use_smtp = imap_credential_cards_->get_selected() == SMTP_CREDS;
    imap_use_smtp_mirror_->setChecked(use_smtp);
    imap_credentials_block_->setVisible(!use_smtp);
    update_banner();
}

void SettingsView::update_banner() {
    const std::optional<QString> chosen = provider();
    if (chosen != SENDGRID && chosen != SMTP) {
        banner_->clear_path();
        return;
    }
    // The flag in each step says whether that choice is settled. SMTP with mailto, scanning on and
    // smtp_creds gives SMTP, Email Request and IMAP (SMTP creds), all true; without a credential
    // card the last step is a plain IMAP marked false.
    QList<PathStep> steps{{chosen == SENDGRID ? QStringLiteral("SendGrid") : QStringLiteral("SMTP"), true}};
    const std::optional<QString> method = unsubscribe_cards_->get_selected();
    if (method == SENDGRID_TRACKING) {
        steps.append({QStringLiteral("SendGrid Tracking"), true});
    } else if (method == MAILTO) {
        steps.append({QStringLiteral("Email Request"), true});
        // The IMAP step appears only under mailto. With SendGrid Tracking selected the path ends
        // after two steps, even if scanning is on.
        if (inbox_scanning_check_->isChecked()) {
            const std::optional<QString> source = imap_credential_cards_->get_selected();
            if (source == SMTP_CREDS)
                steps.append({QStringLiteral("IMAP (SMTP creds)"), true});
            else if (source == SEPARATE_CREDS)
                steps.append({QStringLiteral("IMAP (separate)"), true});
            else
                steps.append({QStringLiteral("IMAP"), false});
        }
    } else {
        steps.append({QStringLiteral("Unsubscribe"), false});
    }
    banner_->set_path_steps(steps);
}

// Judges only what is typed in the fields, so "Configured" means the entries are filled in and the
// key has the expected prefix, not that a connection has worked.
void SettingsView::update_config_status() {
    const QString key = api_key_edit_->text();
    if (key.startsWith(QLatin1String(API_KEY_PREFIX)))
        settings_labels::show_status(sendgrid_status_, QStringLiteral("Configured"), "#27ae60", true);
    else if (!key.isEmpty())
        settings_labels::show_status(sendgrid_status_, QStringLiteral("Invalid key format"), "#e67e22");
    else
        settings_labels::show_status(sendgrid_status_, QStringLiteral("Not configured"), "#6c7a89");

    const bool host = !smtp_host_edit_->text().isEmpty();
    const bool user = !smtp_username_edit_->text().isEmpty();
    const bool password = !smtp_password_edit_->text().isEmpty();
    // All three entries are needed. A host and username without a password show as "Incomplete".
    if (host && user && password)
        settings_labels::show_status(smtp_status_, QStringLiteral("Configured"), "#27ae60", true);
    else if (host || user)
        settings_labels::show_status(smtp_status_, QStringLiteral("Incomplete"), "#e67e22");
    else
        settings_labels::show_status(smtp_status_, QStringLiteral("Not configured"), "#6c7a89");
}

void SettingsView::update_sender_preview() {
    const QString name = from_name_edit_->text().isEmpty() ? QStringLiteral("Newsletter") : from_name_edit_->text();
    const QString from =
        from_email_edit_->text().isEmpty() ? QStringLiteral("newsletter@yourorg.org") : from_email_edit_->text();
    // Falls back to the from value computed above, not to the raw field, so when both entries are
    // empty the preview shows the same sample address twice.
    const QString reply_to = reply_to_edit_->text().isEmpty() ? from : reply_to_edit_->text();
    // The three values go in through one arg call, which replaces the markers in a single pass.
    // With chained calls, a name containing "%2" would have the address inserted into it.
    header_preview_->setText(QStringLiteral("From: %1 <%2>\nReply-To: %3").arg(name, from, reply_to));
}

} // namespace brevlon
