#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// What the edit-subscriber form hands to its caller.
struct EditSubscriberData {
    qint64 id = 0;
    QString email;
    QString name;
    bool consent_given = false;
    std::optional<QDateTime> consent_date;
    QString tags;
    QDateTime original_updated_at; // the subscriber's updated_at when the form was filled
};

} // namespace brevlon
