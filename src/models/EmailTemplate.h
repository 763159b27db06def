/*
 * Holds a template's texts and flags, with checks on the name, category and body. Rendering
 * returns new text and leaves the template unchanged, so one object can serve many recipients.
 * Tokens are matched by name when rendering, and those without a value remain visible in the
 * result.
 */
#pragma once

#include "models/Record.h"
#include "models/TemplateCategory.h"

namespace brevlon {

// A stored e-mail template whose body and subject may hold {{tokens}}.
class EmailTemplate : public Record {
  public:
    // Name, category and body start null and unchecked; meant to be filled by setters or
    // load_columns().
    EmailTemplate() = default;
    // Runs the name, category and body checks. Throws ValidationError.
    EmailTemplate(const QString& name, const QString& category, const QString& html_body);

    const QString& name() const { return name_; }
    // Stores the trimmed name; throws ValidationError when it is empty or longer than 255.
    void set_name(const QString& value);
    const QString& category() const { return category_; }
    void set_category(TemplateCategory value) { category_ = enum_value(value); }
    // Throws ValidationError unless the text is exactly a category name.
    void set_category(const QString& value);
    const QString& description() const { return description_; }
    void set_description(const QString& value) { description_ = value; }
    const QString& subject_template() const { return subject_template_; }
    void set_subject_template(const QString& value) { subject_template_ = value; }
    const QString& preview_text() const { return preview_text_; }
    void set_preview_text(const QString& value) { preview_text_ = value; }
    const QString& html_body() const { return html_body_; }
    void set_html_body(const QString& value);
    const QString& thumbnail_path() const { return thumbnail_path_; }
    void set_thumbnail_path(const QString& value) { thumbnail_path_ = value; }
    bool is_builtin() const { return is_builtin_; }
    void set_is_builtin(bool value) { is_builtin_ = value; }
    bool is_active() const { return is_active_; }
    void set_is_active(bool value) { is_active_ = value; }

    // Throws ValidationError when the stored value is not a category.
    TemplateCategory get_category() const;
    // The readable category name, or the stored text when it is not a known category.
    QString get_category_display() const;
    // Distinct token names found in the body, without braces; the subject is not scanned.
    QStringList get_personalization_tokens() const;
    // Keys are given without braces: "name" fills "{{name}}".
    QString render(const QVariantMap& values) const;
    QString render_subject(const QVariantMap& values) const;
    // An unsaved, active, custom copy under a new name.
    EmailTemplate clone(const QString& new_name) const;

    QString display_text() const;
    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("EmailTemplate"); }
    static QString table_name() { return QStringLiteral("email_templates"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    QString name_;
    QString category_;
    // A null description, preview text or thumbnail path means there is none and is saved as NULL.
    QString description_;
    // Starts empty instead of null, since the subject is written as text even when unset.
    QString subject_template_ = QStringLiteral("");
    QString preview_text_;
    QString html_body_;
    QString thumbnail_path_;
    bool is_builtin_ = false;
    bool is_active_ = true;
};

} // namespace brevlon
