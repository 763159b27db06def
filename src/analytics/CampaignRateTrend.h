#pragma once

#include <QDate>
#include <QList>

namespace brevlon {

class Session;

// How a campaign's open and click rates grew, one point per local day from
// its first open or click to its last: the share of delivered messages whose
// recipient had opened (clicked) by the end of that day. Reads only.
class CampaignRateTrend {
  public:
    static constexpr int MAX_DAYS = 366;

    struct Day {
        QDate day;
        double open_rate = 0.0;
        double click_rate = 0.0;
    };

    explicit CampaignRateTrend(Session& session) : session_(session) {}

    // delivered: the rates' base, as for the campaign's metrics; nothing without it.
    QList<Day> compute(qint64 campaign_id, qint64 delivered);

  private:
    Session& session_;
};

} // namespace brevlon
