#pragma once

#include "analytics/CacheConfig.h"
#include "analytics/CacheType.h"
#include "analytics/CampaignMetrics.h"
#include "analytics/DashboardSummary.h"
#include "analytics/EventAggregator.h"

#include <QMap>

namespace brevlon {

class Session;

// Computed metrics kept in the metrics_cache table with an expiry per entry,
// one row per type and key. Reads and computing go through the caller's
// session; every write runs in a short session of its own, so a cache miss
// never commits what the caller has not. While the caller's session holds an
// open write, nothing is stored (its figures may include uncommitted rows, and
// our write would wait on its lock). An entry that cannot be read back is a miss.
class MetricsCache {
  public:
    explicit MetricsCache(Session& session, CacheConfig config = CacheConfig());

    CampaignMetrics get_campaign_metrics(qint64 campaign_id, bool force_refresh = false);
    DashboardSummary get_dashboard_summary(bool force_refresh = false);

    void invalidate_campaign(qint64 campaign_id);
    void invalidate_dashboard();
    void invalidate_all();
    void precalculate_campaign_metrics(qint64 campaign_id);
    // Removes expired rows; returns how many.
    qint64 cleanup_expired();
    qint64 refresh_all();
    // "total_entries", "active_entries", "expired_entries" and one count per cache type.
    QMap<QString, qint64> get_cache_stats();

    const CacheConfig& config() const { return config_; }

  private:
    std::optional<nlohmann::ordered_json> read(CacheType type, const QString& key);
    void write(CacheType type, const QString& key, const nlohmann::ordered_json& data, int ttl_seconds);
    qint64 remove(const QString& where, const QVariantList& params);
    DashboardSummary compute_dashboard_summary();

    Session& session_;
    CacheConfig config_;
    EventAggregator aggregator_;
};

} // namespace brevlon
