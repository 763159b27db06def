/*
 * Creates the random token behind an unsubscribe link, builds the link and records its single use.
 * A token is generated on construction and counts as valid until mark_used sets the time of use.
 * The methods change only the object in memory, so the caller has to store it afterwards for the
 * use to last. Loading a row replaces the generated token with the stored one.
 */
#include "models/UnsubscribeToken.h"

#include "models/ValidationError.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace brevlon {

static const Logger logger = Logger::module("models.unsubscribe_token");

UnsubscribeToken::UnsubscribeToken() : token_(generate_token()) {}

UnsubscribeToken::UnsubscribeToken(qint64 subscriber_id, qint64 campaign_id)
    : subscriber_id_(subscriber_id), campaign_id_(campaign_id), token_(generate_token()) {}

QString UnsubscribeToken::generate_token() {
    // Eight 32-bit words make 32 bytes. Base64 would turn these into 44 characters with one
    // trailing "=", which is dropped. The URL-safe alphabet lets the token stand in a link path
    // without escaping.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

UnsubscribeToken UnsubscribeToken::create_for_send(qint64 subscriber_id, qint64 campaign_id) {
    return UnsubscribeToken(subscriber_id, campaign_id);
}

void UnsubscribeToken::mark_used(const QString& ip_address, const QString& user_agent) {
    // Checked before anything is written, so a second call throws and keeps the time, address and
    // user agent of the first use.
    if (is_used())
        throw ValidationError(QStringLiteral("Token has already been used"));
    used_at_ = utc_now();
    ip_address_ = ip_address;
    // Goes through the setter so that the text is cut to USER_AGENT_MAX characters.
    set_user_agent(user_agent);
    logger.info(
        QStringLiteral("Unsubscribe token used for subscriber %1, campaign %2").arg(subscriber_id_).arg(campaign_id_));
}

QString UnsubscribeToken::get_unsubscribe_url(const QString& base_url) const {
    QString base = base_url;
    // Removes every trailing slash, so a base ending in none, one or two slashes gives the same
    // link. An empty base yields a path starting with "/unsubscribe/".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/unsubscribe/") + token_;
}

QString UnsubscribeToken::display_text() const {
    if (!used_at_)
        return QStringLiteral("Unsubscribe token (valid)");
    return QStringLiteral("Unsubscribe token (used at %1)").arg(to_iso_text(*used_at_).replace(QLatin1Char('T'), ' '));
}

QVariantMap UnsubscribeToken::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("subscriber_id"), subscriber_id_);
    map.insert(QStringLiteral("campaign_id"), campaign_id_);
    map.insert(QStringLiteral("token"), token_);
    map.insert(QStringLiteral("used_at"), iso_or_null(used_at_));
    map.insert(QStringLiteral("ip_address"), text_or_null(ip_address_));
    map.insert(QStringLiteral("user_agent"), text_or_null(user_agent_));
    return map;
}

const QStringList& UnsubscribeToken::columns() {
    static const QStringList cols{QStringLiteral("subscriber_id"), QStringLiteral("campaign_id"),
                                  QStringLiteral("token"),         QStringLiteral("used_at"),
                                  QStringLiteral("ip_address"),    QStringLiteral("user_agent")};
    return cols;
}

// An unused token is written with a null-capable used_at, and the order is that of columns().
QVariantList UnsubscribeToken::column_values() const {
    return {subscriber_id_,           campaign_id_, token_, time_or_null(used_at_), text_or_null(ip_address_),
            text_or_null(user_agent_)};
}

void UnsubscribeToken::load_columns(const Statement& row, int first) {
    subscriber_id_ = row.int64(first);
    campaign_id_ = row.int64(first + 1);
    // BaseRepository::from_row default-constructs the object first, which already generated a
    // token; this line puts the stored one in its place.
    token_ = row.text(first + 2);
    used_at_ = time_at(row, first + 3);
    ip_address_ = text_at(row, first + 4);
    user_agent_ = text_at(row, first + 5);
}

} // namespace brevlon
