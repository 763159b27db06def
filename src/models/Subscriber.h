/*
 * Holds one contact as plain fields plus the static table description that a generic repository
 * needs to store it. Tags are kept as one text, and the list-style tag methods stand beside raw
 * access to that text. Consent is spread over a flag and an optional date, which can be set apart
 * from each other.
 */
#pragma once

#include "models/Record.h"

namespace brevlon {

// One contact of the mailing list with its consent record.
class Subscriber : public Record {
  public:
    Subscriber() = default;
    // Runs the checks of each field. Throws ValidationError.
    explicit Subscriber(const QString& email, const QString& name = QString(), bool consent_given = false,
                        const std::optional<QDateTime>& consent_date = std::nullopt);

    const QString& email() const { return email_; }
    void set_email(const QString& value);
    const QString& name() const { return name_; }
    void set_name(const QString& value) { name_ = value; }
    const QString& tags() const { return tags_; }
    // Stores the text exactly as given, while set_name does the same for the name; neither one
    // checks its input.
    void set_tags_text(const QString& value) { tags_ = value; }
    bool consent_given() const { return consent_given_; }
    void set_consent_given(bool value) { consent_given_ = value; }
    const std::optional<QDateTime>& consent_date() const { return consent_date_; }
    void set_consent_date(const std::optional<QDateTime>& value);

    void give_consent();
    void revoke_consent();
    // Needs both halves: after set_consent_given(true) on a default-built contact this is still
    // false, because no date is set.
    bool has_consent() const { return consent_given_ && consent_date_.has_value(); }

    QStringList get_tags() const;
    void set_tags(const QStringList& tags);
    bool add_tag(const QString& tag);
    bool remove_tag(const QString& tag);
    bool has_tag(const QString& tag) const;

    QString display_text() const;
    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("Subscriber"); }
    static QString table_name() { return QStringLiteral("subscribers"); }
    static const QStringList& columns();
    // Values must follow the order of columns(), since BaseRepository binds them by position.
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

    // Splits a stored tags text the way get_tags does.
    static QStringList split_tags(const QString& text);

  private:
    QString email_;
    QString name_;
    QString tags_;
    bool consent_given_ = false;
    std::optional<QDateTime> consent_date_;
};

} // namespace brevlon
