#pragma once

#include <QString>

namespace brevlon {

class MetricsCache;

// Drops or recomputes cached metrics when events arrive or a send ends.
class CacheInvalidationHandler {
  public:
    explicit CacheInvalidationHandler(MetricsCache& cache) : cache_(cache) {}

    // Delivered, bounce and unsubscribe events also change the dashboard.
    void on_email_event(const QString& event_type, qint64 campaign_id);
    void on_campaign_sent(qint64 campaign_id);

  private:
    MetricsCache& cache_;
};

} // namespace brevlon
