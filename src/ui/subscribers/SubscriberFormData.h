#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// What the add-subscriber form hands to its caller.
struct SubscriberFormData {
    QString email; // trimmed, lower-cased
    QString name;  // trimmed
    bool consent_given = false;
    std::optional<QDateTime> consent_date; // naive UTC; only when consent is given
    QString tags;                          // tag names joined with ", "
};

} // namespace brevlon
