#pragma once

#include "analytics/RecipientRow.h"

#include <QList>

namespace brevlon {

class Session;

// A campaign's delivery logs with their subscribers, newest first, a page at
// a time; logs whose subscriber is gone are left out. Reads only.
class RecipientPageQuery {
  public:
    static constexpr int PAGE_SIZE = 50;

    explicit RecipientPageQuery(Session& session) : session_(session) {}

    qint64 count(qint64 campaign_id);
    // At least 1.
    static int page_count(qint64 rows, int page_size = PAGE_SIZE);
    QList<RecipientRow> page(qint64 campaign_id, int page, int page_size = PAGE_SIZE);

    // The statements, for the benchmark's comparison with the sqlite3 shell.
    static const char* const COUNT_SQL;
    static const char* const PAGE_SQL;

  private:
    Session& session_;
};

} // namespace brevlon
