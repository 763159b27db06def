/*
 * Gives the export's fields and filters their fixed texts: a value, a label and a header for a
 * field, a value for a filter. The functions are plain switches without shared state. A new field
 * needs a case in the switches here, a place in all_export_fields(), and a case wherever
 * ExportWorker and ExportRowWriter build cells.
 */
#include "services/import_export/ExportField.h"

namespace brevlon {

QString export_field_value(ExportField field) {
    // There is no default case, so a compiler can warn about an enumerator left out; the empty
    // text after the switch covers a number outside the enum.
    switch (field) {
    case ExportField::EMAIL:
        return QStringLiteral("email");
    case ExportField::NAME:
        return QStringLiteral("name");
    case ExportField::TAGS:
        return QStringLiteral("tags");
    case ExportField::CONSENT_STATUS:
        return QStringLiteral("consent_status");
    case ExportField::CONSENT_DATE:
        return QStringLiteral("consent_date");
    case ExportField::CREATED_AT:
        return QStringLiteral("created_at");
    case ExportField::UPDATED_AT:
        return QStringLiteral("updated_at");
    }
    return QString();
}

QString export_field_label(ExportField field) {
    switch (field) {
    case ExportField::EMAIL:
        return QStringLiteral("Email Address");
    case ExportField::NAME:
        return QStringLiteral("Name");
    case ExportField::TAGS:
        return QStringLiteral("Tags");
    case ExportField::CONSENT_STATUS:
        return QStringLiteral("Consent Status");
    case ExportField::CONSENT_DATE:
        return QStringLiteral("Consent Date");
    case ExportField::CREATED_AT:
        return QStringLiteral("Created Date");
    case ExportField::UPDATED_AT:
        return QStringLiteral("Updated Date");
    }
    return QString();
}

// The header is the value except for consent: FieldAliases knows "consent" but not
// "consent_status", so this text lets an exported file's column be recognised on import.
QString export_field_header(ExportField field) {
    return field == ExportField::CONSENT_STATUS ? QStringLiteral("consent") : export_field_value(field);
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept.
const QList<ExportField>& all_export_fields() {
    static const QList<ExportField> fields{
        ExportField::EMAIL,        ExportField::NAME,       ExportField::TAGS,      ExportField::CONSENT_STATUS,
        ExportField::CONSENT_DATE, ExportField::CREATED_AT, ExportField::UPDATED_AT};
    return fields;
}

QString export_filter_value(ExportFilter filter) {
    switch (filter) {
    case ExportFilter::ALL:
        return QStringLiteral("all");
    case ExportFilter::CONSENTED:
        return QStringLiteral("consented");
    case ExportFilter::UNCONSENTED:
        return QStringLiteral("unconsented");
    case ExportFilter::SEGMENT:
        return QStringLiteral("segment");
    }
    return QString();
}

} // namespace brevlon
