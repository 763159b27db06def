#pragma once

#include "services/RenderResult.h"
#include "services/TemplateSource.h"
#include "services/ValidationResult.h"

#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace brevlon {

// General-purpose renderer of templates with personalisation tokens. Pure:
// touches no database and no settings.
class TemplateRenderer {
  public:
    static inline const QSet<QString> STANDARD_TOKENS{QStringLiteral("name"),
                                                      QStringLiteral("email"),
                                                      QStringLiteral("first_name"),
                                                      QStringLiteral("last_name"),
                                                      QStringLiteral("organization_name"),
                                                      QStringLiteral("organization_address"),
                                                      QStringLiteral("unsubscribe_url"),
                                                      QStringLiteral("preferences_url"),
                                                      QStringLiteral("unsubscribe_links")};

    explicit TemplateRenderer(bool escape_html = true, QVariantMap default_values = {});

    bool escape_html() const { return escape_html_; }
    const QVariantMap& default_values() const { return default_values_; }

    // Distinct token names of the text.
    static QStringList extract_tokens(const QString& content);
    // "&", "<", ">", '"' and "'" as character references.
    static QString html_escape(const QString& value);

    ValidationResult validate_template(const TemplateSource& tmpl) const;
    // An empty subject_override falls back to the template's subject.
    RenderResult render(const TemplateSource& tmpl, const QVariantMap& personalizations,
                        const QString& subject_override = QString()) const;
    // subscriber_data: "name", "first_name", "last_name", "email", "custom_fields" (map);
    // organization_data: "name", "address".
    RenderResult render_for_subscriber(const TemplateSource& tmpl, const QVariantMap& subscriber_data,
                                       const QVariantMap& organization_data, const QString& unsubscribe_url,
                                       const QString& preferences_url = QString(),
                                       const QVariantMap& additional_tokens = {}) const;
    RenderResult preview_render(const TemplateSource& tmpl, const QVariantMap& sample_data = {}) const;

  private:
    bool escape_html_;
    QVariantMap default_values_;
};

// default_organization: "name" and "address" become the default values of
// organization_name and organization_address.
TemplateRenderer create_renderer(bool escape_html = true,
                                 const std::optional<QVariantMap>& default_organization = std::nullopt);

} // namespace brevlon
