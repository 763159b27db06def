/*
 * Maps each import field to a stable lower-case key and to the label shown to people, and supplies
 * the ordered list of fields to choose from. The two switches and the list are separate, so a new
 * enumerator has to be added to all three.
 */
#include "services/import_export/SubscriberField.h"

namespace brevlon {

QString subscriber_field_value(SubscriberField field) {
    switch (field) {
    case SubscriberField::SKIP:
        return QStringLiteral("skip");
    case SubscriberField::EMAIL:
        return QStringLiteral("email");
    case SubscriberField::NAME:
        return QStringLiteral("name");
    case SubscriberField::FIRST_NAME:
        return QStringLiteral("first_name");
    case SubscriberField::LAST_NAME:
        return QStringLiteral("last_name");
    case SubscriberField::CONSENT:
        return QStringLiteral("consent");
    case SubscriberField::TAGS:
        return QStringLiteral("tags");
    case SubscriberField::CONSENT_DATE:
        return QStringLiteral("consent_date");
    }
    // Reached only by a value that matches no enumerator, such as a cast integer; the caller then
    // gets a null string.
    return QString();
}

QString subscriber_field_label(SubscriberField field) {
    switch (field) {
    case SubscriberField::SKIP:
        return QStringLiteral("(skip)");
    case SubscriberField::EMAIL:
        return QStringLiteral("Email Address");
    case SubscriberField::NAME:
        return QStringLiteral("Full Name");
    case SubscriberField::FIRST_NAME:
        return QStringLiteral("First Name");
    case SubscriberField::LAST_NAME:
        return QStringLiteral("Last Name");
    case SubscriberField::CONSENT:
        return QStringLiteral("Consent");
    case SubscriberField::TAGS:
        return QStringLiteral("Tags");
    case SubscriberField::CONSENT_DATE:
        return QStringLiteral("Opt-in Date");
    }
    return QString();
}

const QList<SubscriberField>& all_subscriber_fields() {
    // Built on the first call and shared by later ones, so the returned reference stays valid and
    // callers need no copy.
    static const QList<SubscriberField> fields{
        SubscriberField::SKIP,      SubscriberField::EMAIL,   SubscriberField::NAME, SubscriberField::FIRST_NAME,
        SubscriberField::LAST_NAME, SubscriberField::CONSENT, SubscriberField::TAGS, SubscriberField::CONSENT_DATE};
    return fields;
}

} // namespace brevlon
