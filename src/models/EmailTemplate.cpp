/*
 * Validates, renders, copies and stores e-mail templates. Setters check name, category and body,
 * but loading a row bypasses them, so code that reads the category must cope with unknown text.
 * Rendering and token listing work independently: one replaces the keys it is given, the other
 * scans the body for token patterns. The column list, the value list and the loader depend on the
 * same order of columns.
 */
#include "models/EmailTemplate.h"

#include "models/ValidationError.h"

#include <QRegularExpression>

namespace brevlon {

namespace {

// Works on its own copy, so the stored template is unchanged. Keys are applied one after another
// in sorted order over the whole text, so with a = "{{b}}" and b = "x" the text "{{a}}" ends as
// "x". Tokens without a key stay in the text, and a value with no string form replaces its token
// with nothing.
QString fill(QString text, const QVariantMap& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value().toString());
    return text;
}

} // namespace

EmailTemplate::EmailTemplate(const QString& name, const QString& category, const QString& html_body) {
    set_name(name);
    set_category(category);
    set_html_body(html_body);
}

void EmailTemplate::set_name(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        throw ValidationError(QStringLiteral("Template name is required"));
    // Measured after trimming and in UTF-16 units: 255 pass, 256 throw.
    if (trimmed.size() > 255)
        throw ValidationError(QStringLiteral("Template name must be 255 characters or less"));
    name_ = trimmed;
}

void EmailTemplate::set_category(const QString& value) {
    if (!enum_from_value<TemplateCategory>(value))
        throw ValidationError(QStringLiteral("Invalid category: %1. Valid values: %2")
                                  .arg(value, quoted_list(enum_values<TemplateCategory>())));
    category_ = value;
}

// Trimming serves only the emptiness test; the body is stored with its outer whitespace intact.
void EmailTemplate::set_html_body(const QString& value) {
    if (value.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("HTML body is required"));
    html_body_ = value;
}

// Can throw even though the setter checks, because a default-constructed template has a null
// category and a loaded one may hold any text.
TemplateCategory EmailTemplate::get_category() const {
    const std::optional<TemplateCategory> category = enum_from_value<TemplateCategory>(category_);
    if (!category)
        throw ValidationError(QStringLiteral("Invalid category: %1. Valid values: %2")
                                  .arg(category_, quoted_list(enum_values<TemplateCategory>())));
    return *category;
}

// Unlike get_category(), falls back to the stored text for an unknown category, so listing or
// displaying a template does not fail over it.
QString EmailTemplate::get_category_display() const {
    const std::optional<TemplateCategory> category = enum_from_value<TemplateCategory>(category_);
    return category ? display_name(*category) : category_;
}

// Scans the body only, so a token used just in the subject is not listed. Names come once each in
// order of first appearance: "{{b}} {{a}} {{b}}" gives b, a.
QStringList EmailTemplate::get_personalization_tokens() const {
    // Compiled once and shared by later calls. No spaces are allowed inside the braces:
    // "{{first_name}}" matches, "{{ first_name }}" does not. The Unicode option lets \w match
    // letters outside ASCII.
    static const QRegularExpression token(QStringLiteral("\\{\\{(\\w+)\\}\\}"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QStringList names;
    for (auto it = token.globalMatch(html_body_); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QString EmailTemplate::render(const QVariantMap& values) const {
    return fill(html_body_, values);
}

QString EmailTemplate::render_subject(const QVariantMap& values) const {
    return fill(subject_template_, values);
}

// Only the new name is checked; the other fields are copied directly, so even an unknown category
// carries over. The id and both common times stay unset, which keeps the copy separate from the
// original's row.
EmailTemplate EmailTemplate::clone(const QString& new_name) const {
    EmailTemplate copy;
    copy.set_name(new_name);
    copy.category_ = category_;
    copy.description_ = description_;
    copy.subject_template_ = subject_template_;
    copy.preview_text_ = preview_text_;
    copy.html_body_ = html_body_;
    copy.thumbnail_path_ = thumbnail_path_;
    // Set regardless of the source, so copying a built-in or inactive template gives a custom,
    // active one.
    copy.is_builtin_ = false;
    copy.is_active_ = true;
    return copy;
}

QString EmailTemplate::display_text() const {
    // The two-argument arg() substitutes both places in one pass, so a "%2" inside the name is
    // left as text.
    return QStringLiteral("%1 (%2)").arg(name_, get_category_display());
}

// "category_display" and "tokens" are computed on each call and have no column of their own.
QVariantMap EmailTemplate::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("name"), name_);
    map.insert(QStringLiteral("category"), category_);
    map.insert(QStringLiteral("category_display"), get_category_display());
    map.insert(QStringLiteral("description"), text_or_null(description_));
    map.insert(QStringLiteral("subject_template"), subject_template_);
    map.insert(QStringLiteral("preview_text"), text_or_null(preview_text_));
    map.insert(QStringLiteral("html_body"), html_body_);
    map.insert(QStringLiteral("thumbnail_path"), text_or_null(thumbnail_path_));
    map.insert(QStringLiteral("is_builtin"), is_builtin_);
    map.insert(QStringLiteral("is_active"), is_active_);
    map.insert(QStringLiteral("tokens"), get_personalization_tokens());
    return map;
}

const QStringList& EmailTemplate::columns() {
    static const QStringList cols{QStringLiteral("name"),           QStringLiteral("category"),
                                  QStringLiteral("description"),    QStringLiteral("subject_template"),
                                  QStringLiteral("preview_text"),   QStringLiteral("html_body"),
                                  QStringLiteral("thumbnail_path"), QStringLiteral("is_builtin"),
                                  QStringLiteral("is_active")};
    return cols;
}

// Follows the order of columns(). A null subject is written as empty text, not NULL, unlike the
// description, preview text and thumbnail path. Flags are written as 1 or 0.
QVariantList EmailTemplate::column_values() const {
    return {name_,
            category_,
            text_or_null(description_),
            subject_template_.isNull() ? QStringLiteral("") : subject_template_,
            text_or_null(preview_text_),
            html_body_,
            text_or_null(thumbnail_path_),
            is_builtin_ ? 1 : 0,
            is_active_ ? 1 : 0};
}

void EmailTemplate::load_columns(const Statement& row, int first) {
    name_ = row.text(first);
    category_ = row.text(first + 1);
    description_ = text_at(row, first + 2);
    subject_template_ = row.text(first + 3);
    preview_text_ = text_at(row, first + 4);
    html_body_ = row.text(first + 5);
    thumbnail_path_ = text_at(row, first + 6);
    // Any non-zero number reads as true.
    is_builtin_ = row.int64(first + 7) != 0;
    is_active_ = row.int64(first + 8) != 0;
}

} // namespace brevlon
