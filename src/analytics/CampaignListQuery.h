#pragma once

#include "analytics/CampaignListRow.h"

#include <QList>

namespace brevlon {

class Session;

// Campaigns a page at a time, sorted by name, status or send date, with
// their number of recipients and, when sent, their open rate. Reads only.
class CampaignListQuery {
  public:
    enum class SortKey { NAME, STATUS, SENT_AT };

    explicit CampaignListQuery(Session& session) : session_(session) {}

    qint64 count();
    QList<CampaignListRow> page(SortKey key, bool descending, int page, int page_size);

  private:
    Session& session_;
};

} // namespace brevlon
