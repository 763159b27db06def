/*
 * Builds, checks and stores audit entries. Both create() overloads end in the text version, which
 * passes action and details through the checking setters. Details are held as JSON text, whichever
 * setter supplied them. Loading from a row skips those checks, so get_details() and
 * get_action_type() deal with bad stored text when it is read. The column methods share one fixed
 * order.
 */
#include "models/AuditLog.h"

#include "models/JsonText.h"
#include "models/ValidationError.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QMetaType>

namespace brevlon {

static const Logger logger = Logger::module("models.audit_log");

AuditLog::AuditLog() : timestamp_(utc_now()) {}

AuditLog AuditLog::create(const QString& action, const QString& table, std::optional<qint64> record_id,
                          const std::optional<nlohmann::ordered_json>& details, const QString& user_context) {
    AuditLog entry;
    // Runs first, so an unknown action throws before the other values are looked at.
    entry.set_action_type(action);
    entry.affected_table_ = table;
    entry.affected_record_id_ = record_id;
    // Absent details become an empty object, so the entry still holds parseable JSON.
    entry.set_details_json(details.value_or(nlohmann::ordered_json::object()));
    entry.user_context_ = user_context;
    entry.timestamp_ = utc_now();
    return entry;
}

AuditLog AuditLog::create(AuditActionType action, const QString& table, std::optional<qint64> record_id,
                          const std::optional<nlohmann::ordered_json>& details, const QString& user_context) {
    // Goes through the text form so both overloads share the same checks.
    return create(enum_value(action), table, record_id, details, user_context);
}

void AuditLog::set_action_type(const QString& value) {
    if (!enum_from_value<AuditActionType>(value))
        throw ValidationError(QStringLiteral("Invalid action type: %1. Valid values: %2")
                                  .arg(value, quoted_list(enum_values<AuditActionType>())));
    action_type_ = value;
}

void AuditLog::set_details_json(const nlohmann::ordered_json& value) {
    // Only an object is dumped directly. A JSON string holding {"a":1} has its content parsed as
    // JSON, while arrays, numbers, booleans and null are refused.
    if (value.is_object()) {
        details_ = JsonText::dump(value);
    } else if (value.is_string()) {
        set_details_text(QString::fromStdString(value.get<std::string>()));
    } else {
        throw ValidationError(QStringLiteral("Details must be a dict or JSON string"));
    }
}

void AuditLog::set_details_text(const QString& text) {
    try {
        // The parse is only a check and its result is dropped. The caller's text is stored as
        // given, with its spacing, and the old details stay in place if the check throws.
        JsonText::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw ValidationError(QStringLiteral("Details is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    details_ = text;
}

void AuditLog::set_details(const QVariant& value) {
    // The exact type decides, with no conversion: an invalid QVariant, a number or a list ends in
    // the last branch and throws.
    const int type = value.typeId();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        nlohmann::ordered_json json;
        try {
            // Conversion goes into a local first, so a failure leaves details_ unchanged and
            // reaches the caller as ValidationError.
            json = JsonText::from_variant(value);
        } catch (const std::exception& e) {
            throw ValidationError(
                QStringLiteral("Details cannot be serialized to JSON: %1").arg(QString::fromUtf8(e.what())));
        }
        details_ = JsonText::dump(json);
    } else if (type == QMetaType::QString) {
        set_details_text(value.toString());
    } else {
        throw ValidationError(QStringLiteral("Details must be a dict or JSON string"));
    }
}

nlohmann::ordered_json AuditLog::get_details() const {
    try {
        return JsonText::parse(details_);
    } catch (const nlohmann::json::exception&) {
        // An unreadable entry must not stop a caller that lists the trail, so the problem is
        // logged with the id, or "(unsaved)" when there is none.
        logger.warning(QStringLiteral("Invalid JSON in audit log details for entry %1")
                           .arg(id_ ? QString::number(*id_) : QStringLiteral("(unsaved)")));
        return nlohmann::ordered_json::object();
    }
}

AuditActionType AuditLog::get_action_type() const {
    const std::optional<AuditActionType> action = enum_from_value<AuditActionType>(action_type_);
    if (!action)
        throw ValidationError(QStringLiteral("Invalid action type: %1. Valid values: %2")
                                  .arg(action_type_, quoted_list(enum_values<AuditActionType>())));
    return *action;
}

QString AuditLog::display_text() const {
    const QString when = timestamp_.isValid() ? to_iso_text(timestamp_).replace(QLatin1Char('T'), ' ') : QString();
    const QString record = affected_record_id_ ? QString::number(*affected_record_id_) : QString();
    // Missing parts stay empty but the punctuation remains: an entry without a valid time or
    // record id reads "[] consent_given: subscribers#".
    return QStringLiteral("[%1] %2: %3#%4").arg(when, action_type_, affected_table_, record);
}

QVariantMap AuditLog::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("action_type"), action_type_);
    map.insert(QStringLiteral("affected_table"), affected_table_);
    map.insert(QStringLiteral("affected_record_id"), id_or_null(affected_record_id_));
    map.insert(QStringLiteral("details"), details_);
    map.insert(QStringLiteral("timestamp"), iso_or_null(timestamp_));
    map.insert(QStringLiteral("user_context"), text_or_null(user_context_));
    return map;
}

const QStringList& AuditLog::columns() {
    // This order is the contract for column_values() and load_columns(). A column added or moved
    // here must change in both, or values land in the wrong fields.
    static const QStringList cols{QStringLiteral("action_type"),        QStringLiteral("affected_table"),
                                  QStringLiteral("affected_record_id"), QStringLiteral("details"),
                                  QStringLiteral("timestamp"),          QStringLiteral("user_context")};
    return cols;
}

QVariantList AuditLog::column_values() const {
    return {action_type_, affected_table_,          id_or_null(affected_record_id_),
            details_,     time_or_null(timestamp_), text_or_null(user_context_)};
}

void AuditLog::load_columns(const Statement& row, int first) {
    // Takes six consecutive cells starting at first: with first = 3, the action is cell 3 and the
    // details are cell 6. Nothing is validated here.
    action_type_ = row.text(first);
    affected_table_ = row.text(first + 1);
    affected_record_id_ = id_at(row, first + 2);
    details_ = row.text(first + 3);
    // A missing time becomes an invalid QDateTime rather than the current time; display_text()
    // tests for that.
    timestamp_ = time_at(row, first + 4).value_or(QDateTime());
    user_context_ = text_at(row, first + 5);
}

} // namespace brevlon
