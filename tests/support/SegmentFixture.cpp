/*
 * Fills a test database with subscribers, one shared campaign, and delivery and event rows dated
 * as the test chooses. Subscribers go through the repository, while the campaign, deliveries and
 * events are plain inserts whose created_at and updated_at come from utc_now(). Deliveries and
 * events take their campaign id from campaign(), so a test need not create one first.
 */
#include "support/SegmentFixture.h"

#include "repositories/BaseRepository.h"
#include "utils/DateTimeText.h"

namespace brevlon::test {

qint64 SegmentFixture::subscriber(const QString& email, const QString& name, const QString& tags, bool consent_given,
                                  const std::optional<QDateTime>& consent_date,
                                  const std::optional<QDateTime>& created_at) {
    Subscriber s(email, name, consent_given, consent_date);
    s.set_tags_text(tags);
    if (created_at)
        s.set_created_at(*created_at);
    BaseRepository<Subscriber>(session_).create(s);
    return *s.id();
}

qint64 SegmentFixture::campaign() {
    if (!campaign_) {
        const QString now = to_db_text(utc_now());
        session_.execute(QStringLiteral("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status) "
                                        "VALUES (?, ?, 'c', 's', 'b', 'sent')"),
                         {now, now});
        // Read straight after the insert, before another insert on this session can change it;
        // later calls reuse the stored id.
        campaign_ = session_.last_insert_id();
    }
    return *campaign_;
}

void SegmentFixture::delivery(qint64 subscriber_id, const QDateTime& when, const QString& status) {
    const QString now = to_db_text(utc_now());
    session_.execute(QStringLiteral("INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, "
                                    "status, timestamp) VALUES (?, ?, ?, ?, ?, ?)"),
                     {now, now, campaign(), subscriber_id, status, to_db_text(when)});
}

// Without a subscriber, an empty QVariant is bound for subscriber_id.
void SegmentFixture::event(std::optional<qint64> subscriber_id, const QString& type, const QDateTime& when) {
    const QString now = to_db_text(utc_now());
    session_.execute(
        QStringLiteral("INSERT INTO email_events (created_at, updated_at, campaign_id, subscriber_id, "
                       "event_type, event_timestamp, email) VALUES (?, ?, ?, ?, ?, ?, 'x@example.org')"),
        {now, now, campaign(), subscriber_id ? QVariant(*subscriber_id) : QVariant(), type, to_db_text(when)});
}

// The id must exist, because the lookup result is dereferenced at once.
Subscriber SegmentFixture::load(qint64 subscriber_id) {
    return *BaseRepository<Subscriber>(session_).get_by_id(subscriber_id);
}

} // namespace brevlon::test
