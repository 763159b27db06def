#pragma once

#include <QList>
#include <QString>

namespace brevlon {

// The columns of a subscriber export, in the order they are offered.
enum class ExportField { EMAIL, NAME, TAGS, CONSENT_STATUS, CONSENT_DATE, CREATED_AT, UPDATED_AT };

enum class ExportFilter { ALL, CONSENTED, UNCONSENTED, SEGMENT };

QString export_field_value(ExportField field);
// FIELD_LABELS: the check-box text.
QString export_field_label(ExportField field);
// FIELD_HEADERS: the header row text.
QString export_field_header(ExportField field);
const QList<ExportField>& all_export_fields();
QString export_filter_value(ExportFilter filter);

} // namespace brevlon
