#pragma once

#include "database/Statement.h"
#include "repositories/SubscriberPage.h"
#include "repositories/SubscriberSelection.h"

#include <QVariantList>

namespace brevlon {

class Session;

// One page of the subscriber list, optionally narrowed by a search text.
//
// Without a search the page is the subscribers in id order. With a search,
// subscribers whose address matches come first (id order), then those that
// match only by name (id order), each once; the search text is wrapped in %
// and used as a LIKE pattern as typed, so its own % and _ are wildcards.
// Page and total are both computed in SQL: a search over a large list never
// brings every match into memory.
class SubscriberPageQuery {
  public:
    explicit SubscriberPageQuery(Session& session) : session_(session) {}

    // Throws DatabaseError when the database fails.
    SubscriberPage load(qint64 page, qint64 page_size, const QString& search_text);
    // With consent or tag conditions, the matches in id order; a search alone pages as above.
    SubscriberPage load(qint64 page, qint64 page_size, const SubscriberFilter& filter);

    // "%" + text + "%", the text unchanged.
    static QString search_pattern(const QString& search_text);

    // One statement run by load(), with its parameters.
    struct Step {
        QString sql;
        QVariantList params;
    };
    // What the last load() ran, in order (to time the same SQL elsewhere).
    const QList<Step>& last_steps() const { return steps_; }

  private:
    SubscriberPage load_all(qint64 page_size, qint64 offset);
    SubscriberPage load_matches(qint64 page_size, qint64 offset, const QString& pattern);
    Statement run(const QString& sql, const QVariantList& params);

    Session& session_;
    QList<Step> steps_;
};

} // namespace brevlon
