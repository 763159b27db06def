// Campaign commands of the main window: the editor, the send dialog and the
// follow-up after the campaign page deleted a campaign.
#include "repositories/CampaignRepository.h"
#include "services/sending/EmailProvider.h"
#include "ui/MainWindow.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "utils/Logger.h"

#include <QMessageBox>
#include <QStatusBar>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

namespace {

// Turns an exception from the repository into an empty result. Callers only test for that, so when
// editing or sending from the list a database error appears as "Campaign Not Found", and its cause
// is in the log alone.
std::optional<Campaign> read_campaign(CampaignRepository& campaigns, qint64 id) {
    try {
        return campaigns.get_by_id(id);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to read campaign %1: %2").arg(id).arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

} // namespace

// Runs the editor modally and leaves sending and scheduling to the window through two launchers.
// Only an accepted editor leads to the status message and the switch to the campaign page.
void MainWindow::new_campaign() {
    CampaignEditorDialog editor(*session_, std::nullopt, this);
    // The editor names the parent, so the send dialog can open above it instead of above the
    // window. The lambda may capture this because the editor lives only within this method.
    editor.set_send_launcher([this](qint64 id, QWidget* parent) { return open_send_dialog(id, parent); });
    editor.set_schedule_launcher([this](qint64 id, QWidget* parent) { return open_schedule_dialog(id, parent); });
    const bool accepted = editor.exec() == QDialog::Accepted;
    bring_to_front();
    // Send Now stores the campaign even when the editor is cancelled afterwards.
    campaign_view_->refresh();
    if (!accepted)
        return;
    show_status(QStringLiteral("Campaign saved successfully"), 3000);
    _switch_view(VIEW_CAMPAIGNS);
}

// Reads the campaign before opening the editor, so an id that no longer exists gives a warning and
// not an empty form. The current page stays as it is.
void MainWindow::edit_campaign(qint64 id) {
    const std::optional<Campaign> campaign = read_campaign(*campaigns_, id);
    if (!campaign) {
        QMessageBox::warning(this, QStringLiteral("Campaign Not Found"),
                             QStringLiteral("Could not find campaign with ID %1.").arg(id));
        bring_to_front();
        return;
    }
    CampaignEditorDialog editor(*session_, campaign, this);
    editor.set_send_launcher(
        [this](qint64 campaign_id, QWidget* parent) { return open_send_dialog(campaign_id, parent); });
    // Duplicating is left to the list view, which gets the signal directly.
    connect(&editor, &CampaignEditorDialog::duplicate_requested, campaign_view_, &CampaignListView::duplicate_campaign);
    editor.set_schedule_launcher(
        [this](qint64 campaign_id, QWidget* parent) { return open_schedule_dialog(campaign_id, parent); });
    const bool accepted = editor.exec() == QDialog::Accepted;
    bring_to_front();
    // A send from the editor may have changed the campaign even when the editor stayed open.
    campaign_view_->refresh();
    if (accepted)
        show_status(QStringLiteral("Campaign updated successfully"), 3000);
}

// The read here serves only the warning: open_send_dialog reads the campaign again, and returns
// false without a message when it finds none. The list is refreshed whatever the outcome.
void MainWindow::send_campaign(qint64 id) {
    if (!read_campaign(*campaigns_, id)) {
        QMessageBox::warning(this, QStringLiteral("Campaign Not Found"),
                             QStringLiteral("Could not find campaign with ID %1.").arg(id));
        bring_to_front();
        return;
    }
    open_send_dialog(id, this);
    bring_to_front();
    campaign_view_->refresh();
}

// Used by the campaign list and by the launchers of both editors. Returns true only if the last
// completion reported by the dialog was a success; a missing campaign, a dismissed dialog and a
// send with errors all give false.
bool MainWindow::open_send_dialog(qint64 campaign_id, QWidget* parent) {
    const std::optional<Campaign> campaign = read_campaign(*campaigns_, campaign_id);
    if (!campaign)
        return false;

    // Both stay null unless the provider is configured and supplies the two together. The dialog
    // opens either way and has to cope with null services.
    std::shared_ptr<EmailSenderProtocol> sender;
    std::shared_ptr<RateLimiter> rate_limiter;
    const std::shared_ptr<EmailProvider> provider = current_email_provider();
    const QString provider_type = provider->get_provider_type().toUpper();
    if (provider->is_configured()) {
        const std::shared_ptr<EmailServices> services = provider->get_services();
        // A sender without its rate limiter counts as not initialised, so the dialog never gets
        // one without the other.
        if (services && services->sender && services->rate_limiter) {
            sender = services->sender;
            rate_limiter = services->rate_limiter;
            logger.info(QStringLiteral("%1 services loaded for campaign send").arg(provider_type));
        } else {
            logger.warning(QStringLiteral("Email provider configured but services failed to initialize"));
        }
    } else {
        logger.info(QStringLiteral("%1 not configured - send dialog will show validation error").arg(provider_type));
    }

    // Declared before the dialog, which may still report while it is destroyed.
    bool success = false;
    SendCampaignDialog dialog(*session_, *campaign, sender, rate_limiter, campaign->segment_id(), parent);
    // Refreshes the list as soon as the send completes, while the dialog may still be open. The
    // callers refresh once more after it has closed.
    connect(&dialog, &SendCampaignDialog::send_completed, this, [this, &success](qint64, bool succeeded) {
        success = succeeded;
        show_status(succeeded ? QStringLiteral("Campaign sent successfully!")
                              : QStringLiteral("Campaign send completed with errors"),
                    5000);
        campaign_view_->refresh();
    });
    dialog.exec();
    return success;
}

// Deletes nothing itself. It brings the list and the status bar counts up to date once the
// campaign is gone.
void MainWindow::campaign_deleted(qint64 id) {
    logger.info(QStringLiteral("Campaign %1 deleted").arg(id));
    campaign_view_->refresh();
    update_status_bar();
    show_status(QStringLiteral("Campaign deleted"), 3000);
}

} // namespace brevlon
