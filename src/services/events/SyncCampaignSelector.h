#pragma once

#include "services/events/SyncCampaign.h"

#include <QList>

namespace brevlon {

class Session;

// Which campaigns have something the provider can still report: delivery
// logs with a real message id sent inside the retention window, whatever the
// campaign's status (a send stopped by the daily limit stays "failed" until
// resumed, and its sent messages still get events).
class SyncCampaignSelector {
  public:
    static constexpr int RETENTION_DAYS = 7;

    // Newest campaign first; `since` is the campaign's earliest such log.
    static QList<SyncCampaign> select(Session& session, const QDateTime& now);
    // The named campaigns in the given order. A campaign without such logs
    // polls from its send time (its creation time when never sent).
    static QList<SyncCampaign> named(Session& session, const QList<qint64>& campaign_ids, const QDateTime& now);
};

} // namespace brevlon
