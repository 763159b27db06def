#pragma once

#include "models/TemplateCategory.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace brevlon {

// The thirteen built-in templates in gallery order. Each is a map with
// "name", "category", "description", "subject_template", "preview_text" and
// "html_body". Built on first use and never changed afterwards.
const QList<QVariantMap>& BUILTIN_TEMPLATES();

// Exact, case-sensitive name match.
std::optional<QVariantMap> get_template_by_name(const QString& name);
// category: the stored category value, for example "thank_you".
QList<QVariantMap> get_templates_by_category(const QString& category);
QList<QVariantMap> get_templates_by_category(TemplateCategory category);

} // namespace brevlon
