#pragma once

#include <QString>
#include <QVariantMap>

namespace brevlon {

class EmailTemplate;

// The texts of a template as the renderer reads them. Built from a template
// map ("html_body", "subject_template", "preview_text", "name"; a missing key
// counts as empty text, "name" as "Unknown") or from a stored template record.
struct TemplateSource {
    QString name = QStringLiteral("Unknown");
    QString html_body;
    QString subject_template;
    QString preview_text;
    // Stored records offer only their body's tokens to the preview samples.
    bool is_stored_record = false;

    TemplateSource() = default;
    // Implicit so that a template map can be handed to the renderer directly.
    TemplateSource(const QVariantMap& map);      // NOLINT(google-explicit-constructor)
    TemplateSource(const EmailTemplate& record); // NOLINT(google-explicit-constructor)
};

} // namespace brevlon
