/*
 * Reads and writes the columns shared by the record types, and converts between C++ values and
 * nullable columns. The binding helpers turn absent values into null variants, and the reading
 * helpers turn NULL back into an absent value.
 */
#include "models/Record.h"

#include "utils/DateTimeText.h"

namespace brevlon {

// Expects id, created_at and updated_at at indexes 0 to 2, so a query must select them first and
// in that order.
void Record::load_common(const Statement& row) {
    id_ = row.int64(0);
    created_at_ = time_at(row, 1).value_or(QDateTime());
    updated_at_ = time_at(row, 2).value_or(QDateTime());
}

void Record::add_common(QVariantMap& map) const {
    map.insert(QStringLiteral("id"), id_or_null(id_));
    map.insert(QStringLiteral("created_at"), iso_or_null(created_at_));
    map.insert(QStringLiteral("updated_at"), iso_or_null(updated_at_));
}

// Only null becomes NULL; an empty string is kept as text.
QVariant text_or_null(const QString& value) {
    return value.isNull() ? QVariant() : QVariant(value);
}

// An invalid date counts as absent, just like an empty optional.
QVariant time_or_null(const std::optional<QDateTime>& value) {
    return value && value->isValid() ? QVariant(to_db_text(*value)) : QVariant();
}

QVariant id_or_null(const std::optional<qint64>& value) {
    return value ? QVariant(static_cast<qlonglong>(*value)) : QVariant();
}

QString text_at(const Statement& row, int column) {
    return row.is_null(column) ? QString() : row.text(column);
}

std::optional<QDateTime> time_at(const Statement& row, int column) {
    // Tested before the text is read, so NULL is never handed to the date parser.
    if (row.is_null(column))
        return std::nullopt;
    return from_db_text(row.text(column));
}

std::optional<qint64> id_at(const Statement& row, int column) {
    if (row.is_null(column))
        return std::nullopt;
    return row.int64(column);
}

QVariant iso_or_null(const std::optional<QDateTime>& value) {
    return value && value->isValid() ? QVariant(to_iso_text(*value)) : QVariant();
}

QVariant iso_or_null(const QDateTime& value) {
    return value.isValid() ? QVariant(to_iso_text(value)) : QVariant();
}

} // namespace brevlon
