/*
 * Recognises the columns of an imported file by their header text. Each lookup trims and
 * lower-cases the header first; field_for() then needs an exact match in the table, while the two
 * predicates classify headers on their own, without it. Nothing is kept between calls except the
 * table, which is built on first use.
 */
#include "services/import_export/FieldAliases.h"

namespace brevlon {

const QHash<QString, SubscriberField>& FieldAliases::MAILCHIMP_MAPPINGS() {
    // Keys must be lower case and without outer blanks, or no header can match them. Inner spaces
    // and underscores are not unified, which is why "first name" and "first_name" are both listed.
    static const QHash<QString, SubscriberField> table{
        {QStringLiteral("email address"), SubscriberField::EMAIL},
        {QStringLiteral("email"), SubscriberField::EMAIL},
        {QStringLiteral("first name"), SubscriberField::FIRST_NAME},
        {QStringLiteral("first_name"), SubscriberField::FIRST_NAME},
        {QStringLiteral("fname"), SubscriberField::FIRST_NAME},
        {QStringLiteral("last name"), SubscriberField::LAST_NAME},
        {QStringLiteral("last_name"), SubscriberField::LAST_NAME},
        {QStringLiteral("lname"), SubscriberField::LAST_NAME},
        {QStringLiteral("name"), SubscriberField::NAME},
        {QStringLiteral("full name"), SubscriberField::NAME},
        {QStringLiteral("fullname"), SubscriberField::NAME},
        {QStringLiteral("tags"), SubscriberField::TAGS},
        {QStringLiteral("tag"), SubscriberField::TAGS},
        {QStringLiteral("labels"), SubscriberField::TAGS},
        {QStringLiteral("groups"), SubscriberField::TAGS},
        {QStringLiteral("optin_time"), SubscriberField::CONSENT},
        {QStringLiteral("confirm_time"), SubscriberField::CONSENT},
        {QStringLiteral("consent"), SubscriberField::CONSENT},
        {QStringLiteral("subscribed"), SubscriberField::CONSENT},
        // This application's own exports: "Export All Data" and the two
        // subscriber exports.
        {QStringLiteral("consent_given"), SubscriberField::CONSENT},
        {QStringLiteral("consent status"), SubscriberField::CONSENT},
        {QStringLiteral("consent_date"), SubscriberField::CONSENT_DATE},
        {QStringLiteral("opt-in date"), SubscriberField::CONSENT_DATE},
    };
    return table;
}

SubscriberField FieldAliases::field_for(const QString& header) {
    // " Email Address " becomes "email address" and gives EMAIL. An unknown header such as
    // "created_at" gives SKIP, as does an empty one.
    return MAILCHIMP_MAPPINGS().value(header.trimmed().toLower(), SubscriberField::SKIP);
}

// The table maps both of these headers to CONSENT, like "subscribed"; this test tells them apart
// from the other consent columns.
bool FieldAliases::is_opt_in_time_header(const QString& header) {
    const QString h = header.trimmed().toLower();
    return h == QLatin1String("optin_time") || h == QLatin1String("confirm_time");
}

bool FieldAliases::is_withdrawal_header(const QString& header) {
    const QString h = header.trimmed().toLower();
    // Looks for a part of the header, not the whole: "Unsubscribed" and "clean_time" match,
    // "subscribed" does not. Any header containing "clean" matches too, wherever the word stands.
    return h.contains(QLatin1String("unsub")) || h.contains(QLatin1String("clean"));
}

} // namespace brevlon
