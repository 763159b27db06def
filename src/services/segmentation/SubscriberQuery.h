#pragma once

#include "models/Segment.h"
#include "models/Subscriber.h"

#include <vector>

namespace brevlon {

class Session;

// A database query over subscribers built from the rules of a segment that
// test stored columns. Rule values are bound as parameters; column names come
// from a fixed table, never from the rule.
class SubscriberQuery {
  public:
    // Rules on other fields are left out (the result is then a superset).
    static SubscriberQuery for_segment(const Segment& segment, const QDateTime& now);

    // Empty when the query is unfiltered.
    const QString& where() const { return where_; }
    const QVariantList& params() const { return params_; }
    // All subscriber columns, ordered by id.
    QString select_sql() const;
    QString count_sql() const;

    std::vector<Subscriber> fetch(Session& session) const;
    qint64 count(Session& session) const;

  private:
    QString where_;
    QVariantList params_;
};

} // namespace brevlon
