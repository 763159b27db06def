#pragma once

#include "models/EmailTemplate.h"
#include "repositories/BaseRepository.h"

#include <QMap>

namespace brevlon {

// Stored templates: look-ups by name and category, search, cloning and (de)activation.
class EmailTemplateRepository : public BaseRepository<EmailTemplate> {
  public:
    explicit EmailTemplateRepository(Session& session) : BaseRepository<EmailTemplate>(session) {}

    std::optional<EmailTemplate> get_by_name(const QString& name);
    std::vector<EmailTemplate> get_by_category(TemplateCategory category, bool active_only = true);
    std::vector<EmailTemplate> get_by_category(const QString& category, bool active_only = true);
    std::vector<EmailTemplate> get_active();
    std::vector<EmailTemplate> get_builtin();
    std::vector<EmailTemplate> get_custom();
    // Active templates whose name or description contains the query, ignoring case;
    // an empty category means every category.
    std::vector<EmailTemplate> search(const QString& query, const QString& category = QString());
    std::vector<EmailTemplate> search(const QString& query, TemplateCategory category);

    // Record checks apply (ValidationError).
    EmailTemplate create_template(const QString& name, const QString& category, const QString& html_body,
                                  const QString& subject_template = QStringLiteral(""),
                                  const QString& description = QString(), const QString& preview_text = QString(),
                                  bool is_builtin = false);
    EmailTemplate create_template(const QString& name, TemplateCategory category, const QString& html_body,
                                  const QString& subject_template = QStringLiteral(""),
                                  const QString& description = QString(), const QString& preview_text = QString(),
                                  bool is_builtin = false);
    // Throws ValidationError("Template not found: {id}") for a missing source.
    EmailTemplate clone_template(qint64 template_id, const QString& new_name);
    bool deactivate(qint64 template_id);
    bool activate(qint64 template_id);
    // Active templates per category value; empty categories are absent.
    QMap<QString, qint64> get_categories_with_counts();
    // An excluded id of 0 excludes nothing.
    bool name_exists(const QString& name, qint64 exclude_id = 0);

  private:
    bool set_active(qint64 template_id, bool active);
};

} // namespace brevlon
