#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// One subscriber copied out of the database for display, so that a table
// never holds live records.
struct SubscriberData {
    qint64 id = 0;
    QString email;
    QString name; // empty when the subscriber has none
    bool consent_given = false;
    std::optional<QDateTime> consent_date;
    QDateTime created_at;
    QDateTime updated_at;
    QString tags; // as stored: comma-separated, empty when none
};

} // namespace brevlon
