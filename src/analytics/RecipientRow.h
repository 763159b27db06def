#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// One recipient of a campaign as the report lists it.
struct RecipientRow {
    qint64 subscriber_id = 0;
    QString email;
    QString name;
    QString status;
    std::optional<QDateTime> timestamp; // naive UTC
    QString error_message;
};

} // namespace brevlon
