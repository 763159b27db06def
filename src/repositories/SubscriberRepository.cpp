#include "repositories/SubscriberRepository.h"

#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <algorithm>

namespace brevlon {

std::optional<Subscriber> SubscriberRepository::find_by_email(const QString& email) {
    return one_where(QStringLiteral("email = ?"), {email.trimmed().toLower()});
}

bool SubscriberRepository::insert_if_new(Subscriber& subscriber) {
    static const QString sql =
        QStringLiteral("INSERT INTO subscribers (created_at, updated_at, email, name, tags, consent_given, "
                       "consent_date) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(email) DO NOTHING");
    const QDateTime now = utc_now();
    subscriber.set_created_at(now);
    subscriber.set_updated_at(now);
    const QString stamp = to_db_text(now);
    QVariantList params{stamp, stamp};
    params += subscriber.column_values();
    if (session_.execute(sql, params) == 0)
        return false;
    subscriber.set_id(session_.last_insert_id());
    return true;
}

bool SubscriberRepository::email_exists(const QString& email) {
    return find_by_email(email).has_value();
}

void SubscriberRepository::delete_dependents(qint64 id) {
    session_.execute(QStringLiteral("DELETE FROM email_events WHERE subscriber_id = ?"), {id});
}

std::vector<Subscriber> SubscriberRepository::get_consented_subscribers(std::optional<qint64> limit, qint64 offset) {
    return list_where(QString::fromLatin1(CONSENTED_WHERE), {}, QStringLiteral("id"), limit, offset);
}

qint64 SubscriberRepository::count() {
    const QVariant kept = session_.scalar(QStringLiteral("SELECT total FROM subscriber_counts WHERE id = 1"));
    return kept.isValid() ? kept.toLongLong() : BaseRepository<Subscriber>::count();
}

qint64 SubscriberRepository::count_consented() {
    const QVariant kept = session_.scalar(QStringLiteral("SELECT consented FROM subscriber_counts WHERE id = 1"));
    return kept.isValid() ? kept.toLongLong() : count_where(QString::fromLatin1(CONSENTED_WHERE), {});
}

std::vector<Subscriber> SubscriberRepository::get_unconsented_subscribers(std::optional<qint64> limit, qint64 offset) {
    return list_where(QStringLiteral("consent_given = 0 OR consent_date IS NULL"), {}, QStringLiteral("id"), limit,
                      offset);
}

std::vector<Subscriber> SubscriberRepository::search_by_email(const QString& pattern, std::optional<qint64> limit) {
    return list_where(QStringLiteral("email LIKE ?"), {pattern}, QStringLiteral("id"), limit);
}

std::vector<Subscriber> SubscriberRepository::search_by_name(const QString& pattern, std::optional<qint64> limit) {
    return list_where(QStringLiteral("name LIKE ?"), {pattern}, QStringLiteral("id"), limit);
}

Subscriber SubscriberRepository::create_with_consent(const QString& email, const QString& name) {
    if (email_exists(email))
        throw ValidationError(QStringLiteral("Email already exists: %1").arg(email));
    Subscriber subscriber(email, name);
    subscriber.give_consent();
    create(subscriber);
    return subscriber;
}

bool SubscriberRepository::revoke_consent_by_email(const QString& email) {
    std::optional<Subscriber> subscriber = find_by_email(email);
    if (!subscriber) {
        logger().warning(QStringLiteral("Cannot revoke consent: subscriber not found: %1").arg(email));
        return false;
    }
    subscriber->revoke_consent();
    update(*subscriber);
    logger().info(QStringLiteral("Revoked consent for: %1").arg(email));
    return true;
}

QStringList SubscriberRepository::get_all_tags() {
    QStringList all;
    Statement stmt = session_.query(QStringLiteral("SELECT DISTINCT tags FROM subscribers WHERE tags IS NOT NULL"));
    while (stmt.next())
        for (const QString& tag : Subscriber::split_tags(stmt.text(0)))
            if (!all.contains(tag))
                all << tag;
    std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return all;
}

std::vector<Subscriber> SubscriberRepository::get_by_tag(const QString& tag, std::optional<qint64> limit,
                                                         qint64 offset) {
    // Candidates by substring (bound pattern, the tag's own % and _ escaped), then exact tag match.
    QString escaped = tag.toLower();
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    std::vector<Subscriber> candidates =
        list_where(QStringLiteral("lower(tags) LIKE ? ESCAPE '\\'"),
                   {QStringLiteral("%") + escaped + QStringLiteral("%")}, QStringLiteral("id"), limit, offset);
    std::vector<Subscriber> out;
    for (Subscriber& s : candidates)
        if (s.has_tag(tag))
            out.push_back(std::move(s));
    return out;
}

qint64 SubscriberRepository::count_by_tag(const QString& tag) {
    return static_cast<qint64>(get_by_tag(tag).size());
}

qint64 SubscriberRepository::rename_tag(const QString& old_name, const QString& new_name) {
    const QString old_key = old_name.trimmed().toLower();
    qint64 changed = 0;
    // instr narrows the scan; the exact, whole-name match is decided on the split list.
    for (Subscriber& subscriber :
         list_where(QStringLiteral("tags IS NOT NULL AND instr(lower(tags), ?) > 0"), {old_key})) {
        QStringList tags = subscriber.get_tags();
        bool renamed = false;
        for (QString& tag : tags) {
            if (tag.trimmed().toLower() == old_key) {
                tag = new_name.trimmed();
                renamed = true;
            }
        }
        if (!renamed)
            continue;
        subscriber.set_tags(tags);
        update(subscriber);
        ++changed;
    }
    return changed;
}

} // namespace brevlon
