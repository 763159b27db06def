#pragma once

#include "analytics/DashboardFigures.h"

namespace brevlon {

class Session;

// The dashboard's figures for a range of local days, in a fixed number of
// grouped statements whatever the number of campaigns. Reads only.
class DashboardQuery {
  public:
    explicit DashboardQuery(Session& session) : session_(session) {}

    // First day 00:00 to last day 23:59:59 in local time.
    DashboardFigures compute(const QDate& first_day, const QDate& last_day, bool include_simulated = false);

    // One campaign's opens per local weekday and hour, simulated ones included.
    HeatmapData campaign_open_heatmap(qint64 campaign_id);
    // Whether the campaign has simulated events.
    bool has_simulated_events(qint64 campaign_id);

    // The naive UTC bounds of a range of local days.
    static QDateTime range_start(const QDate& first_day);
    static QDateTime range_end(const QDate& last_day);

  private:
    void add_engagement(DashboardFigures& figures, const QDate& first_day, const QDate& last_day,
                        const QDateTime& start, const QDateTime& end, bool include_simulated);
    void add_sends(DashboardFigures& figures, const QDateTime& start, const QDateTime& end);

    Session& session_;
};

} // namespace brevlon
