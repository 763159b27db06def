#pragma once

#include "models/AuditActionType.h"
#include "models/Record.h"

#include <nlohmann/json.hpp>

namespace brevlon {

// One entry of the append-only audit trail.
class AuditLog : public Record {
  public:
    // Stamped now, with empty details.
    AuditLog();

    // A new, unsaved entry. Throws ValidationError for an unknown action or bad details.
    static AuditLog create(const QString& action, const QString& table, std::optional<qint64> record_id = std::nullopt,
                           const std::optional<nlohmann::ordered_json>& details = std::nullopt,
                           const QString& user_context = QString());
    static AuditLog create(AuditActionType action, const QString& table, std::optional<qint64> record_id = std::nullopt,
                           const std::optional<nlohmann::ordered_json>& details = std::nullopt,
                           const QString& user_context = QString());

    const QString& action_type() const { return action_type_; }
    void set_action_type(AuditActionType value) { action_type_ = enum_value(value); }
    void set_action_type(const QString& value);
    const QString& affected_table() const { return affected_table_; }
    void set_affected_table(const QString& value) { affected_table_ = value; }
    const std::optional<qint64>& affected_record_id() const { return affected_record_id_; }
    void set_affected_record_id(const std::optional<qint64>& value) { affected_record_id_ = value; }
    const QDateTime& timestamp() const { return timestamp_; }
    void set_timestamp(const QDateTime& value) { timestamp_ = value; }
    const QString& user_context() const { return user_context_; }
    void set_user_context(const QString& value) { user_context_ = value; }

    // The stored JSON text.
    const QString& details() const { return details_; }
    // An object is stored as its JSON text; a JSON string value is taken as JSON
    // text to parse; anything else fails with "Details must be a dict or JSON string".
    void set_details_json(const nlohmann::ordered_json& value);
    // Text must parse as JSON. Throws ValidationError.
    void set_details_text(const QString& text);
    // A QVariantMap/QVariantHash is written as JSON, a QString parsed; other kinds fail.
    void set_details(const QVariant& value);

    // The parsed details; text that does not parse is logged and gives an empty object.
    nlohmann::ordered_json get_details() const;
    // Throws ValidationError when the stored value is not an action.
    AuditActionType get_action_type() const;

    QString display_text() const;
    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("AuditLog"); }
    static QString table_name() { return QStringLiteral("audit_logs"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    QString action_type_;
    QString affected_table_;
    std::optional<qint64> affected_record_id_;
    QString details_ = QStringLiteral("{}");
    QDateTime timestamp_;
    QString user_context_;
};

} // namespace brevlon
