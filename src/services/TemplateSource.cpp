/*
 * Copies a template's texts from a loose map or a stored record into one form for the renderer.
 */
#include "services/TemplateSource.h"

#include "models/EmailTemplate.h"

namespace brevlon {

// "Unknown" replaces only an absent name; a name that is present but empty stays empty.
TemplateSource::TemplateSource(const QVariantMap& map)
    : name(map.value(QStringLiteral("name"), QStringLiteral("Unknown")).toString()),
      html_body(map.value(QStringLiteral("html_body")).toString()),
      subject_template(map.value(QStringLiteral("subject_template")).toString()),
      preview_text(map.value(QStringLiteral("preview_text")).toString()) {}

TemplateSource::TemplateSource(const EmailTemplate& record)
    : name(record.name()), html_body(record.html_body()), subject_template(record.subject_template()),
      preview_text(record.preview_text()), is_stored_record(true) {}

} // namespace brevlon
