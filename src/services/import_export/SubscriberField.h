#pragma once

#include <QList>
#include <QString>

namespace brevlon {

// What one CSV column is imported as. CONSENT_DATE carries an opt-in time
// that becomes the consent date when the row is consented.
enum class SubscriberField { SKIP, EMAIL, NAME, FIRST_NAME, LAST_NAME, CONSENT, TAGS, CONSENT_DATE };

QString subscriber_field_value(SubscriberField field);
QString subscriber_field_label(SubscriberField field);
// In the order the wizard lists them, "(skip)" first.
const QList<SubscriberField>& all_subscriber_fields();

} // namespace brevlon
