#pragma once

#include "repositories/SubscriberSelection.h"

#include <QHash>
#include <QStringList>

namespace brevlon {

class Session;

// Changes many subscribers at once, one statement per change over the whole
// selection rather than one per subscriber. Never commits. Each returns the
// number of subscribers changed.
class SubscriberBulkRepository {
  public:
    explicit SubscriberBulkRepository(Session& session) : session_(session) {}

    qint64 count(const SubscriberSelection& selection);
    QList<qint64> ids(const SubscriberSelection& selection);
    qint64 add_tag(const SubscriberSelection& selection, const QString& tag);
    qint64 remove_tag(const SubscriberSelection& selection, const QString& tag);
    // Consent withdrawn; the consent date stays as the record of when it was given.
    qint64 unsubscribe(const SubscriberSelection& selection);
    // With their events; delivery logs, tokens and memberships follow by the schema's rules.
    qint64 delete_subscribers(const SubscriberSelection& selection);
    // How many selected subscribers carry each tag (names lower-cased; a
    // subscriber counts once per tag).
    QHash<QString, qint64> tag_holders(const SubscriberSelection& selection);

  private:
    Session& session_;
};

} // namespace brevlon
