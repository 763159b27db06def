// The dashboard's two ways of bringing events in, and what it says about the last sync.
#include "repositories/CampaignRepository.h"
#include "services/SettingsManager.h"
#include "services/events/SyncCampaignSelector.h"
#include "services/sending/EmailProvider.h"
#include "ui/analytics/AnalyticsDashboard.h"
#include "ui/analytics/MetricCard.h"
#include "ui/analytics/PlainMessage.h"
#include "ui/analytics/SimulateEventsDialog.h"
#include "ui/analytics/SyncEventsDialog.h"
#include "ui/theme/TextTone.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QLabel>

#include <algorithm>

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("ui.analytics.dashboard"));
}

// Works through modal steps: choose campaigns, get a provider, run the dialog, then record the
// result and refresh. Returning before the dialog opens leaves the last outcome, the stored sync
// time and the shown figures untouched.
void AnalyticsDashboard::sync_events() {
    QList<qint64> ids;
    for (const SyncCampaign& campaign : SyncCampaignSelector::select(session_, utc_now()))
        ids << campaign.id;
    if (ids.isEmpty()) {
        plain_message::information(this, QStringLiteral("No Recent Campaigns"),
                                   QStringLiteral("No sent campaigns in the last 7 days.\n\n"
                                                  "SendGrid Activity API only provides data for emails\n"
                                                  "sent within the last 7 days."));
        return;
    }
    // The provider is asked anew for each sync, so its current credentials and endpoints are used.
    // Without one the sync ends with no message.
    const std::shared_ptr<EmailProvider> provider = provider_();
    if (!provider)
        return;
    SyncEventsDialog dialog(ids, provider->credentials(), provider->endpoints(), this);
    // Connected before exec(), which blocks until the dialog closes; a refusal reported while it
    // is open can then turn the rate row red at once.
    connect(&dialog, &SyncEventsDialog::auth_failed, this, &AnalyticsDashboard::on_sync_auth_failed);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Read before the accepted check, so a dismissed dialog still updates the outcome, but skips
    // the stored time, the flag and the refresh.
    last_outcome_ = dialog.outcome();
    if (!accepted)
        return;
    // A partial sync also moves the stored time forward; the other outcomes keep the earlier one,
    // which show_sync_status then goes on showing.
    if (last_outcome_ == SyncOutcome::COMPLETE || last_outcome_ == SyncOutcome::PARTIAL)
        get_settings_manager().set_value(QLatin1String(LAST_SYNC_KEY), to_db_text(utc_now()));
    // These two outcomes leave the flag as it was, so a refusal noted by on_sync_auth_failed
    // during the dialog is not wiped here.
    if (last_outcome_ != SyncOutcome::AUTH_FAILED && last_outcome_ != SyncOutcome::NOTHING_SYNCED)
        auth_failed_ = false;
    // Green only for a sync without errors, once its figures arrive from the worker.
    green_after_refresh_ = last_outcome_ == SyncOutcome::COMPLETE;
    // The green flag must be set before this request, since it applies to the next refresh. The
    // status line below reads only the settings and need not wait for the worker.
    request_refresh_of(false);
    show_sync_status();
}

// Simulated figures take precedence: with both flags set the row turns purple, not green. With
// neither set, colour and subtitles stay as they are.
void AnalyticsDashboard::mark_refreshed_figures(const Computed& computed) {
    if (computed.include_simulated) {
        set_rate_row_colour(RowColour::PURPLE);
        set_rate_subtitles(QStringLiteral("Simulated data"));
    } else if (computed.green) {
        logger.info(QStringLiteral("Sync succeeded - setting Row 2 text to green"));
        set_rate_row_colour(RowColour::GREEN);
    }
}

void AnalyticsDashboard::on_sync_auth_failed() {
    logger.warning(QStringLiteral("Sync failed due to API authorization - plan limitation"));
    auth_failed_ = true;
    set_rate_subtitles(QStringLiteral("Requires SendGrid Pro/Premier"));
    // These tooltips outlast the dialog; simulate_events clears them once a simulation is
    // accepted.
    for (MetricCard* card : rate_cards())
        card->setToolTip(QStringLiteral("SendGrid Activity API requires:\n"
                                        "- SendGrid Essentials/Pro with 'Email Activity Feed' add-on, OR\n"
                                        "- SendGrid Premier plan\n\n"
                                        "Use 'Simulate Events' for testing analytics."));
    set_rate_row_colour(RowColour::RED);
}

void AnalyticsDashboard::simulate_events() {
    std::vector<Campaign> sent = CampaignRepository(session_).get_by_status(CampaignStatus::SENT);
    if (sent.empty()) {
        plain_message::information(this, QStringLiteral("No Campaigns"),
                                   QStringLiteral("No sent campaigns available for simulation.\n\n"
                                                  "Send a campaign first, then use this feature to simulate "
                                                  "delivery events for testing analytics."));
        return;
    }
    // Newest first. A campaign without a sent time compares as an invalid QDateTime, which is less
    // than any valid one, so it goes last; the stable sort keeps the repository's order among
    // equal times.
    std::stable_sort(sent.begin(), sent.end(), [](const Campaign& a, const Campaign& b) {
        return a.sent_at().value_or(QDateTime()) > b.sent_at().value_or(QDateTime());
    });
    QList<SimulateEventsDialog::Choice> choices;
    for (const Campaign& campaign : sent)
        choices << SimulateEventsDialog::Choice{*campaign.id(), campaign.name(),
                                                campaign.sent_at().value_or(QDateTime())};
    SimulateEventsDialog dialog(choices, session_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (MetricCard* card : rate_cards()) {
        card->setEnabled(true);
        card->setToolTip(QString());
    }
    // Simulated events count in this refresh, which is what makes mark_refreshed_figures colour
    // the row purple once the figures are shown.
    request_refresh_of(true);
}

void AnalyticsDashboard::show_sync_status() {
    // The time is read back from the settings rather than from a member, so it survives a restart.
    // If the stored text yields no time, the label says nothing was synced.
    const std::optional<QDateTime> last =
        from_db_text(get_settings_manager().get_value(QLatin1String(LAST_SYNC_KEY)).toString());
    QString text;
    bool stale = false;
    if (!last) {
        text = QStringLiteral("Events have not been synced from SendGrid yet.");
    } else {
        text = QStringLiteral("Events last synced: %1 (local time).")
                   .arg(last->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // daysTo counts midnights passed, not full 24-hour spans: a sync dated the 1st becomes
        // stale when the date reaches the 8th.
        stale = last->daysTo(utc_now()) >= RETENTION_DAYS;
        if (stale)
            text += QStringLiteral(" That is more than 7 days ago: events older than 7 days can no longer be fetched.");
    }
    sync_status_->setText(text);
    sync_status_->setStyleSheet(
        QStringLiteral("color: %1;").arg(text_tone_colour(stale ? TextTone::WARNING : TextTone::MUTED).name()));
}

} // namespace brevlon
