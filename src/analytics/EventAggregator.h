#pragma once

#include "analytics/CampaignMetrics.h"
#include "analytics/DateRangeMetrics.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <map>
#include <optional>

namespace brevlon {

class Session;

// Campaign numbers from delivery logs and provider events. Reads only, over a
// session it does not own; every figure comes from grouped statements, so a
// whole dashboard costs two queries however many campaigns it shows. Bounds
// are optional naive UTC times, both inclusive: on the log's `timestamp` for
// delivery logs, on `event_timestamp` for events.
class EventAggregator {
  public:
    using Bound = std::optional<QDateTime>;

    explicit EventAggregator(Session& session) : session_(session) {}

    // Delivered, processed and bounces are the larger of the log count and the
    // number of distinct messages with such an event, so a message reported
    // twice (summary and event) counts once.
    CampaignMetrics get_campaign_metrics(qint64 campaign_id, const Bound& start = {}, const Bound& end = {},
                                         bool exclude_simulated = false);
    // The same for many campaigns at once (all campaigns with logs or events
    // when `campaign_ids` is empty); campaigns without either are absent.
    std::map<qint64, CampaignMetrics> get_metrics_for_campaigns(const QList<qint64>& campaign_ids,
                                                                const Bound& start = {}, const Bound& end = {},
                                                                bool exclude_simulated = false);

    qint64 get_delivery_count(qint64 campaign_id, const Bound& start = {}, const Bound& end = {});
    qint64 get_open_count(qint64 campaign_id, bool unique = true, const Bound& start = {}, const Bound& end = {});
    qint64 get_click_count(qint64 campaign_id, bool unique = true, const Bound& start = {}, const Bound& end = {});
    // bounce_type: "hard", "soft" or "blocked"; a null QString counts every bounce.
    qint64 get_bounce_count(qint64 campaign_id, const QString& bounce_type = QString(), const Bound& start = {},
                            const Bound& end = {});
    qint64 get_spam_report_count(qint64 campaign_id, const Bound& start = {}, const Bound& end = {});
    qint64 get_unsubscribe_count(qint64 campaign_id, const Bound& start = {}, const Bound& end = {});
    // (url, clicks), most clicked first; clicks without a url are left out.
    QList<QPair<QString, qint64>> get_click_urls(qint64 campaign_id, int limit = 10, const Bound& start = {},
                                                 const Bound& end = {});
    DateRangeMetrics get_daily_metrics(qint64 campaign_id, const QDateTime& start, const QDateTime& end);
    // Stored event type -> that subscriber's events; types without events are absent.
    QMap<QString, qint64> get_subscriber_engagement(qint64 subscriber_id,
                                                    std::optional<qint64> campaign_id = std::nullopt);

  private:
    qint64 count_events(qint64 campaign_id, const QString& type, const QString& counted, const Bound& start,
                        const Bound& end, const QString& extra_where = QString(), const QVariantList& extra = {});

    Session& session_;
};

} // namespace brevlon
