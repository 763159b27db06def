/*
 * Loads a campaign, runs the send dialog on it modally and returns how that ended. The outcome
 * starts as all false and is filled in step by step, so an early return or a dialog closed without
 * sending needs no extra handling.
 */
#include "ui/dialogs/SendDialogLauncher.h"

#include "repositories/CampaignRepository.h"
#include "services/SendServicesLoader.h"
#include "ui/dialogs/SendCampaignDialog.h"
#include "utils/Logger.h"

#include <QMessageBox>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.dialogs.send_dialog_launcher"));

} // namespace

SendLaunchOutcome SendDialogLauncher::run(Session& session, qint64 campaign_id, QWidget* parent,
                                          const CompletionHandler& on_completed) {
    SendLaunchOutcome outcome;
    std::optional<Campaign> campaign;
    try {
        campaign = CampaignRepository(session).get_by_id(campaign_id);
    } catch (const std::exception& e) {
        logger.error(
            QStringLiteral("Failed to load campaign %1: %2").arg(campaign_id).arg(QString::fromUtf8(e.what())));
    }
    // A failed load, logged above, and an unknown id both end here with the same warning.
    if (!campaign) {
        QMessageBox::warning(parent, QStringLiteral("Campaign Not Found"),
                             QStringLiteral("Could not find campaign with ID %1.").arg(campaign_id));
        return outcome;
    }
    outcome.campaign_found = true;

    // Declared before the dialog and so destroyed after it, which keeps the services alive while
    // the dialog uses them.
    const std::shared_ptr<EmailServices> services = SendServicesLoader::load();
    SendCampaignDialog dialog(session, *campaign, services ? services->sender : nullptr,
                              services ? services->rate_limiter : nullptr, campaign->segment_id(), parent);
    // Capturing by reference works because exec() below blocks until the dialog closes, with
    // `outcome` and `on_completed` still in scope.
    QObject::connect(&dialog, &SendCampaignDialog::send_completed, &dialog, [&](qint64 id, bool success) {
        outcome.completed = true;
        outcome.success = success;
        if (on_completed)
            on_completed(id, success);
    });
    dialog.exec();
    return outcome;
}

} // namespace brevlon
