#pragma once

#include "models/Subscriber.h"
#include "repositories/SubscriberSelection.h"

#include <functional>

namespace brevlon {

class Session;
class Statement;

// Reads subscribers for an export one at a time, in id order, through one
// statement: a list of any size never sits in memory whole.
class SubscriberExportQuery {
  public:
    enum class Which { ALL, CONSENTED, UNCONSENTED };

    explicit SubscriberExportQuery(Session& session) : session_(session) {}

    qint64 count(Which which);
    // Calls visit for each subscriber until it returns false. Throws DatabaseError.
    void for_each(Which which, const std::function<bool(const Subscriber&)>& visit);
    // The same without building records: the visitor reads the columns of
    // ROW_COLUMNS, in that order, from the statement.
    static constexpr const char* ROW_COLUMNS = "email, name, tags, consent_given, consent_date, created_at, updated_at";
    void for_each_row(Which which, const std::function<bool(const Statement&)>& visit);
    // For the listed ids or the filter's matches.
    void for_each(const SubscriberSelection& selection, const std::function<bool(const Subscriber&)>& visit);

  private:
    static QString where(Which which);
    static void visit_rows(Statement row, const std::function<bool(const Subscriber&)>& visit);
    Session& session_;
};

} // namespace brevlon
