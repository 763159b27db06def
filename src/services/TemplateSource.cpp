#include "services/TemplateSource.h"

namespace brevlon {

TemplateSource::TemplateSource(const QVariantMap& map)
    : name(map.value(QStringLiteral("name"), QStringLiteral("Unknown")).toString()),
      html_body(map.value(QStringLiteral("html_body")).toString()),
      subject_template(map.value(QStringLiteral("subject_template")).toString()),
      preview_text(map.value(QStringLiteral("preview_text")).toString()) {}

} // namespace brevlon
