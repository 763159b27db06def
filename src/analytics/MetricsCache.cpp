/*
 * Serves campaign and dashboard figures from the metrics_cache table and computes them when no
 * usable row exists. Both getters take the same path: read() looks for a live row, from_json()
 * turns it back into a struct, and on a miss the fresh figures go to write() before they are
 * returned. Invalidation and cleanup go through remove(). The constructor's session does the
 * reading and computing, while write() and remove() open sessions of their own.
 */
#include "analytics/MetricsCache.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/TransactionGuard.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <stdexcept>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("analytics.metrics_cache"));

const QString DASHBOARD_KEY = QStringLiteral("dashboard_summary");

// Reading, writing and invalidation share this key, "campaign_42" for id 42, so changing its form
// would leave existing rows unfound.
QString campaign_key(qint64 campaign_id) {
    return QStringLiteral("campaign_") + QString::number(campaign_id);
}

} // namespace

// The session is kept by reference and also handed to the aggregator, so it must outlive the
// cache.
MetricsCache::MetricsCache(Session& session, CacheConfig config)
    : session_(session), config_(config), aggregator_(session) {}

std::optional<nlohmann::ordered_json> MetricsCache::read(CacheType type, const QString& key) {
    // Should several live rows share a type and key, the lowest id wins; write() refreshes the
    // lowest id too, so a new value is the one found here.
    Statement row = session_.query(QStringLiteral("SELECT cache_data FROM metrics_cache WHERE cache_type = ? AND "
                                                  "cache_key = ? AND expires_at > ? ORDER BY id LIMIT 1"),
                                   {enum_value(type), key, utc_now()});
    if (!row.next())
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of
    // throwing.
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(row.text(0).toStdString(), nullptr, false);
    if (data.is_discarded()) {
        logger.warning(QStringLiteral("Unreadable cache entry %1/%2 ignored").arg(enum_value(type), key));
        return std::nullopt;
    }
    return data;
}

void MetricsCache::write(CacheType type, const QString& key, const nlohmann::ordered_json& data, int ttl_seconds) {
    if (session_.in_transaction()) {
        logger.debug(
            QStringLiteral("Not caching %1/%2 while the session has unsaved writes").arg(enum_value(type), key));
        return;
    }
    // A zero or negative ttl selects the default. With a ttl of 300, an entry written at 12:00:00
    // expires at 12:05:00.
    const int lifetime = ttl_seconds > 0 ? ttl_seconds : config_.default_ttl_seconds;
    const QDateTime now = utc_now();
    const QString text = QString::fromStdString(data.dump());
    try {
        std::unique_ptr<Session> own = Database::get_session();
        TransactionGuard guard(*own, QStringLiteral("metrics cache write"));
        // Updating first and inserting only when no row matched keeps repeated writes from piling
        // up rows for one key. MIN(id) limits the update to one row even if duplicates exist.
        const qint64 changed = own->execute(
            QStringLiteral("UPDATE metrics_cache SET cache_data = ?, created_at = ?, updated_at = ?, expires_at = ? "
                           "WHERE id = (SELECT MIN(id) FROM metrics_cache WHERE cache_type = ? AND cache_key = ?)"),
            {text, now, now, now.addSecs(lifetime), enum_value(type), key});
        if (changed == 0)
            own->execute(QStringLiteral("INSERT INTO metrics_cache (created_at, updated_at, cache_type, cache_key, "
                                        "cache_data, expires_at) VALUES (?, ?, ?, ?, ?, ?)"),
                         {now, now, enum_value(type), key, text, now.addSecs(lifetime)});
        guard.commit();
        own->close();
    } catch (const DatabaseError& e) {
        // The figures are still right; only the next read computes them again.
        logger.warning(QStringLiteral("Could not cache %1/%2: %3").arg(enum_value(type), key, e.message()));
    }
}

// The where text is pasted into the statement, so it must be a fixed, non-empty condition whose
// values travel in params. Unlike write(), this lets a DatabaseError through, so the caller learns
// that old entries may remain.
qint64 MetricsCache::remove(const QString& where, const QVariantList& params) {
    std::unique_ptr<Session> own = Database::get_session();
    TransactionGuard guard(*own, QStringLiteral("metrics cache removal"));
    const qint64 removed = own->execute(QStringLiteral("DELETE FROM metrics_cache WHERE ") + where, params);
    guard.commit();
    own->close();
    return removed;
}

CampaignMetrics MetricsCache::get_campaign_metrics(qint64 campaign_id, bool force_refresh) {
    const QString key = campaign_key(campaign_id);
    if (!force_refresh) {
        if (const auto cached = read(CacheType::CAMPAIGN_METRICS, key)) {
            try {
                return CampaignMetrics::from_json(*cached);
            } catch (const std::invalid_argument& e) {
                // JSON that parses but does not fit the struct falls through to a fresh
                // computation, as a miss does.
                logger.warning(QStringLiteral("Cache entry %1 ignored: %2").arg(key, QString::fromUtf8(e.what())));
            }
        }
    }
    const CampaignMetrics metrics = aggregator_.get_campaign_metrics(campaign_id);
    write(CacheType::CAMPAIGN_METRICS, key, metrics.to_json(), config_.campaign_metrics_ttl_seconds);
    return metrics;
}

DashboardSummary MetricsCache::compute_dashboard_summary() {
    DashboardSummary summary;
    summary.total_subscribers = session_.scalar(QStringLiteral("SELECT COUNT(*) FROM subscribers")).toLongLong();
    summary.total_campaigns = session_.scalar(QStringLiteral("SELECT COUNT(*) FROM campaigns")).toLongLong();
    summary.active_campaigns =
        session_
            .scalar(QStringLiteral("SELECT COUNT(*) FROM campaigns WHERE status IN ('draft', 'scheduled', 'sending')"))
            .toLongLong();
    summary.calculated_at = utc_now();
    return summary;
}

DashboardSummary MetricsCache::get_dashboard_summary(bool force_refresh) {
    if (!force_refresh) {
        if (const auto cached = read(CacheType::DASHBOARD_SUMMARY, DASHBOARD_KEY)) {
            try {
                return DashboardSummary::from_json(*cached);
            } catch (const std::invalid_argument& e) {
                logger.warning(
                    QStringLiteral("Cache entry %1 ignored: %2").arg(DASHBOARD_KEY, QString::fromUtf8(e.what())));
            }
        }
    }
    const DashboardSummary summary = compute_dashboard_summary();
    write(CacheType::DASHBOARD_SUMMARY, DASHBOARD_KEY, summary.to_json(), config_.dashboard_summary_ttl_seconds);
    return summary;
}

void MetricsCache::invalidate_campaign(qint64 campaign_id) {
    remove(QStringLiteral("cache_type = ? AND cache_key = ?"),
           {enum_value(CacheType::CAMPAIGN_METRICS), campaign_key(campaign_id)});
    logger.info(QStringLiteral("Invalidated cache for campaign %1").arg(campaign_id));
}

void MetricsCache::invalidate_dashboard() {
    remove(QStringLiteral("cache_type = ? AND cache_key = ?"),
           {enum_value(CacheType::DASHBOARD_SUMMARY), DASHBOARD_KEY});
    logger.info(QStringLiteral("Invalidated dashboard summary cache"));
}

void MetricsCache::invalidate_all() {
    // remove() always adds a WHERE, so deleting everything needs a condition that holds for each
    // row.
    remove(QStringLiteral("1 = 1"), {});
    logger.info(QStringLiteral("Invalidated all cached metrics"));
}

void MetricsCache::precalculate_campaign_metrics(qint64 campaign_id) {
    logger.info(QStringLiteral("Pre-calculating metrics for campaign %1").arg(campaign_id));
    // Forcing a refresh replaces an entry that is still live and restarts its lifetime. Inside an
    // open transaction write() stores nothing, so the work is then lost.
    get_campaign_metrics(campaign_id, true);
}

qint64 MetricsCache::cleanup_expired() {
    // read() asks for expires_at > now, so a row expiring at exactly this moment is no longer
    // served but is deleted only by a later cleanup.
    return remove(QStringLiteral("expires_at < ?"), {utc_now()});
}

qint64 MetricsCache::refresh_all() {
    cleanup_expired();
    return 0;
}

QMap<QString, qint64> MetricsCache::get_cache_stats() {
    QMap<QString, qint64> stats;
    for (const QString& type : enum_values<CacheType>())
        stats.insert(type, 0);
    // The comparison yields 1 or 0, so the sum counts expired rows; over an empty table SUM is
    // NULL, hence the COALESCE. With 10 rows of which 3 are expired, 7 are reported as active.
    Statement row = session_.query(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(expires_at < ?), 0) FROM metrics_cache"), {utc_now()});
    row.next();
    const qint64 total = row.int64(0);
    const qint64 expired = row.int64(1);
    stats.insert(QStringLiteral("total_entries"), total);
    stats.insert(QStringLiteral("expired_entries"), expired);
    stats.insert(QStringLiteral("active_entries"), total - expired);
    // These counts include expired rows and overwrite the zeros set above, which remain for types
    // without rows.
    for (Statement types =
             session_.query(QStringLiteral("SELECT cache_type, COUNT(*) FROM metrics_cache GROUP BY cache_type"));
         types.next();)
        stats.insert(types.text(0), types.int64(1));
    return stats;
}

} // namespace brevlon
