#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// All stored times are naive UTC: QDateTime values with Qt::UTC spec.
// Reads the installed TimeSource, if any.
QDateTime utc_now();
// "2025-12-23 14:05:09.123456" (Qt keeps milliseconds; the last three digits are 0).
QString to_db_text(const QDateTime& value);
// Accepts the stored form with or without fractional seconds, and a 'T' separator.
std::optional<QDateTime> from_db_text(const QString& text);
// ISO 8601: date, 'T', time; ".ffffff" only when the fraction is non-zero.
QString to_iso_text(const QDateTime& value);

} // namespace brevlon
