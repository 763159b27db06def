/*
 * Turns each template look-up into a WHERE clause, bound values and a sort order, and leaves
 * running them to the list, count and write helpers inherited from the base repository. Overloads
 * that take a TemplateCategory convert it to its stored text and forward to the QString overload,
 * so the SQL for a query exists once. Creating, cloning and switching a template work on a whole
 * record: it is built or loaded, changed in memory, then passed to create or update and logged.
 */
#include "repositories/EmailTemplateRepository.h"

#include "models/ValidationError.h"

namespace brevlon {

namespace {

// For lists that span categories; queries that can be limited to one category sort by name alone.
const QString BY_CATEGORY_AND_NAME = QStringLiteral("category, name");

// A LIKE pattern that matches the text literally anywhere ('\' escapes).
QString contains_pattern(const QString& text) {
    QString escaped = text;
    // The backslash must be doubled before the other two replacements, or the backslashes they add
    // would be doubled too and stop escaping. The text 50%_a ends up as %50\%\_a%. Empty text
    // gives %%, which matches any value that is not NULL.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

std::optional<EmailTemplate> EmailTemplateRepository::get_by_name(const QString& name) {
    return first_where(QStringLiteral("name = ?"), {name});
}

std::vector<EmailTemplate> EmailTemplateRepository::get_by_category(TemplateCategory category, bool active_only) {
    return get_by_category(enum_value(category), active_only);
}

// The placeholder for the category comes first in both clauses, so one value list serves either
// choice of active_only.
std::vector<EmailTemplate> EmailTemplateRepository::get_by_category(const QString& category, bool active_only) {
    const QString where =
        active_only ? QStringLiteral("category = ? AND is_active = 1") : QStringLiteral("category = ?");
    return list_where(where, {category}, QStringLiteral("name"));
}

std::vector<EmailTemplate> EmailTemplateRepository::get_active() {
    return list_where(QStringLiteral("is_active = 1"), {}, BY_CATEGORY_AND_NAME);
}

std::vector<EmailTemplate> EmailTemplateRepository::get_builtin() {
    return list_where(QStringLiteral("is_builtin = 1"), {}, BY_CATEGORY_AND_NAME);
}

std::vector<EmailTemplate> EmailTemplateRepository::get_custom() {
    return list_where(QStringLiteral("is_builtin = 0"), {}, BY_CATEGORY_AND_NAME);
}

// A row with a NULL description can still match through its name, because NULL OR true is true in
// SQL. SQLite's LIKE by default ignores case for ASCII letters only.
std::vector<EmailTemplate> EmailTemplateRepository::search(const QString& query, const QString& category) {
    const QString pattern = contains_pattern(query);
    // The parentheses keep the OR inside the is_active test; without them a match in the
    // description would bring in inactive templates. The doubled backslash is C++ escaping: SQL
    // receives a single one, the same character contains_pattern puts in.
    QString where = QStringLiteral("is_active = 1 AND (name LIKE ? ESCAPE '\\' OR description LIKE ? ESCAPE '\\')");
    // The pattern is listed twice because it fills two placeholders. The category has to be
    // appended after both, as its placeholder is added at the end of the clause.
    QVariantList params{pattern, pattern};
    if (!category.isEmpty()) {
        where += QStringLiteral(" AND category = ?");
        params << category;
    }
    return list_where(where, params, QStringLiteral("name"));
}

std::vector<EmailTemplate> EmailTemplateRepository::search(const QString& query, TemplateCategory category) {
    return search(query, enum_value(category));
}

EmailTemplate EmailTemplateRepository::create_template(const QString& name, const QString& category,
                                                       const QString& html_body, const QString& subject_template,
                                                       const QString& description, const QString& preview_text,
                                                       bool is_builtin) {
    EmailTemplate tmpl(name, category, html_body);
    // A null QString is replaced by an empty one, so a caller passing QString() gets the same
    // record as one using the default argument. Description and preview text are passed on as they
    // come, null included.
    tmpl.set_subject_template(subject_template.isNull() ? QStringLiteral("") : subject_template);
    tmpl.set_description(description);
    tmpl.set_preview_text(preview_text);
    tmpl.set_is_builtin(is_builtin);
    tmpl.set_is_active(true);
    create(tmpl);
    // Reached only when create did not throw, so a rejected record leaves no such log line. The
    // two-argument arg() fills both places in one pass, which keeps a name containing %2 intact.
    logger().info(QStringLiteral("Created template: %1 (%2)").arg(tmpl.name(), tmpl.category()));
    return tmpl;
}

EmailTemplate EmailTemplateRepository::create_template(const QString& name, TemplateCategory category,
                                                       const QString& html_body, const QString& subject_template,
                                                       const QString& description, const QString& preview_text,
                                                       bool is_builtin) {
    return create_template(name, enum_value(category), html_body, subject_template, description, preview_text,
                           is_builtin);
}

// The source row is only read. The clone is made in memory under the new name and then stored
// through create, like a template built from scratch.
EmailTemplate EmailTemplateRepository::clone_template(qint64 template_id, const QString& new_name) {
    std::optional<EmailTemplate> source = get_by_id(template_id);
    if (!source)
        throw ValidationError(QStringLiteral("Template not found: %1").arg(template_id));
    EmailTemplate copy = source->clone(new_name);
    create(copy);
    // The number goes in first and the name last, so a percent sequence inside the name is not
    // taken for a placeholder.
    logger().info(QStringLiteral("Cloned template %1 as '%2'").arg(template_id).arg(new_name));
    return copy;
}

// Shared by activate and deactivate. False means the id was not found; a template already in the
// requested state is still updated and logged, and gives true.
bool EmailTemplateRepository::set_active(qint64 template_id, bool active) {
    std::optional<EmailTemplate> tmpl = get_by_id(template_id);
    if (!tmpl)
        return false;
    tmpl->set_is_active(active);
    update(*tmpl);
    logger().info((active ? QStringLiteral("Activated template: ") : QStringLiteral("Deactivated template: ")) +
                  tmpl->name());
    return true;
}

bool EmailTemplateRepository::deactivate(qint64 template_id) {
    return set_active(template_id, false);
}

bool EmailTemplateRepository::activate(qint64 template_id) {
    return set_active(template_id, true);
}

// The grouping runs over active rows, so a category with three active templates and one inactive
// one is counted as 3. QMap hands the result back sorted by category text.
QMap<QString, qint64> EmailTemplateRepository::get_categories_with_counts() {
    QMap<QString, qint64> counts;
    Statement row = session_.query(
        QStringLiteral("SELECT category, COUNT(*) FROM email_templates WHERE is_active = 1 GROUP BY category"));
    while (row.next())
        counts.insert(row.text(0), row.int64(1));
    return counts;
}

// When a template is edited, passing its own id keeps it from clashing with itself: template 7
// keeping its name asks with exclude_id 7 and gets true only if another row has that name.
bool EmailTemplateRepository::name_exists(const QString& name, qint64 exclude_id) {
    if (exclude_id != 0)
        return count_where(QStringLiteral("name = ? AND id != ?"), {name, exclude_id}) > 0;
    return count_where(QStringLiteral("name = ?"), {name}) > 0;
}

} // namespace brevlon
