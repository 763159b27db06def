/*
 * Keeps the metrics cache in step with events and finished sends. An event drops the campaign's
 * entry and, for some types, the dashboard's too; a finished send requests the campaign's metrics
 * before dropping the dashboard entry.
 */
#include "analytics/CacheInvalidationHandler.h"

#include "analytics/MetricsCache.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("analytics.metrics_cache"));

} // namespace

void CacheInvalidationHandler::on_email_event(const QString& event_type, qint64 campaign_id) {
    cache_.invalidate_campaign(campaign_id);
    if (event_type == QLatin1String("delivered") || event_type == QLatin1String("bounce") ||
        event_type == QLatin1String("unsubscribe"))
        cache_.invalidate_dashboard();
}

void CacheInvalidationHandler::on_campaign_sent(qint64 campaign_id) {
    // The returned metrics are ignored; the call is made for its effect on the cache.
    cache_.get_campaign_metrics(campaign_id, true);
    cache_.invalidate_dashboard();
    logger.info(QStringLiteral("Pre-calculated metrics for completed campaign %1").arg(campaign_id));
}

} // namespace brevlon
