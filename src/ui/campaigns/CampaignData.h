#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// One row of the campaign table: a copy of the record's shown fields taken
// when the list is loaded. The subject already has the organisation name
// filled in; status is the stored value ("draft", "sent", ...).
struct CampaignData {
    qint64 id = 0;
    QString name;
    QString subject;
    QString status;
    QDateTime created_at;
    std::optional<QDateTime> scheduled_for;
    std::optional<QDateTime> sent_at;
    QString from_email;
    QString from_name;
};

} // namespace brevlon
