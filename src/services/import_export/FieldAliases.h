#pragma once

#include "services/import_export/SubscriberField.h"

#include <QHash>
#include <QString>

namespace brevlon {

// Column names that map to a field without the user choosing: those of a
// MailChimp export, of common hand-made lists and of this application's own
// exports (so that an export re-imports with its consent intact).
class FieldAliases {
  public:
    static const QHash<QString, SubscriberField>& MAILCHIMP_MAPPINGS();
    // Lower-cased and trimmed, then looked up; SKIP when unknown.
    static SubscriberField field_for(const QString& header);

    // Headers whose cell holds an opt-in time rather than a yes or no.
    static bool is_opt_in_time_header(const QString& header);
    // Headers that speak of unsubscribing or cleaning: a value there means
    // the person left the list, whatever their opt-in time says.
    static bool is_withdrawal_header(const QString& header);
};

} // namespace brevlon
