/*
 * Describes a tag with its name, optional description and color, and a usage counter held in
 * memory. The name and color setters validate, while the description and counter setters take
 * values as they are. The static members give BaseRepository the table layout.
 */
#pragma once

#include "models/Record.h"

namespace brevlon {

// An entry of the master list of tag names offered in the user interface.
class Tag : public Record {
  public:
    // Anchored at both ends, so the whole name must match and an empty one cannot.
    static constexpr const char* TAG_NAME_PATTERN = "^[a-zA-Z0-9\\-_ ]+$";

    Tag() = default;
    explicit Tag(const QString& name, const QString& description = QString(), const QString& color = QString());

    const QString& name() const { return name_; }
    void set_name(const QString& value);
    const QString& description() const { return description_; }
    void set_description(const QString& value) { description_ = value; }
    const QString& color() const { return color_; }
    void set_color(const QString& value);
    int usage_count() const { return usage_count_; }
    void set_usage_count(int value) { usage_count_ = value; }
    void increment_usage() { ++usage_count_; }
    // Stops at zero: a count of 1 goes to 0, and a further call leaves it at 0.
    void decrement_usage() { usage_count_ = usage_count_ > 0 ? usage_count_ - 1 : 0; }

    QString display_text() const { return name_; }
    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("Tag"); }
    static QString table_name() { return QStringLiteral("tags"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    QString name_;
    QString description_;
    QString color_;
    int usage_count_ = 0;
};

} // namespace brevlon
