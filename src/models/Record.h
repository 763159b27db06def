#pragma once

#include "database/Statement.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace brevlon {

// Common columns of every table. Each record type T derives from Record and provides:
//   static QString type_name();            e.g. "Subscriber"
//   static QString table_name();           e.g. "subscribers"
//   static const QStringList& columns();   its own columns, in a fixed order
//   QVariantList column_values() const;    values in that order (null QVariant for NULL)
//   void load_columns(const Statement& row, int first); reads them back without checks
//   QVariantMap to_dict() const;
class Record {
  public:
    std::optional<qint64> id() const { return id_; }
    void set_id(std::optional<qint64> id) { id_ = id; }
    const QDateTime& created_at() const { return created_at_; }
    void set_created_at(const QDateTime& value) { created_at_ = value; }
    const QDateTime& updated_at() const { return updated_at_; }
    void set_updated_at(const QDateTime& value) { updated_at_ = value; }

    // Reads id, created_at, updated_at from the first three columns.
    void load_common(const Statement& row);
    void add_common(QVariantMap& map) const;

  protected:
    std::optional<qint64> id_;
    QDateTime created_at_;
    QDateTime updated_at_;
};

// Binding helpers: a null QString or an empty optional becomes SQL NULL.
QVariant text_or_null(const QString& value);
QVariant time_or_null(const std::optional<QDateTime>& value);
QVariant id_or_null(const std::optional<qint64>& value);
// Reading helpers: NULL gives a null QString / nullopt.
QString text_at(const Statement& row, int column);
std::optional<QDateTime> time_at(const Statement& row, int column);
std::optional<qint64> id_at(const Statement& row, int column);
// to_dict helpers.
QVariant iso_or_null(const std::optional<QDateTime>& value);
QVariant iso_or_null(const QDateTime& value);

} // namespace brevlon
