#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// One campaign as the analytics campaign list shows it.
struct CampaignListRow {
    qint64 id = 0;
    QString name;
    QString status;
    std::optional<QDateTime> sent_at; // naive UTC
    qint64 recipients = 0;            // delivery logs
    std::optional<double> open_rate;  // sent campaigns only
};

} // namespace brevlon
