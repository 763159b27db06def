/*
 * Keeps a subscriber's address, name, tags and consent, and turns them into a map or a database
 * row. Addresses are normalised before they are stored. Tags live in one comma-separated string:
 * readers split it, and changes go through set_tags, which rebuilds it. Consent is a flag and a
 * separate date, which give_consent sets together.
 */
#include "models/Subscriber.h"

#include "models/ValidationError.h"
#include "utils/DateTimeText.h"
#include "utils/EmailAddressRule.h"

namespace brevlon {

// Address and consent date go through their setters, so either can throw ValidationError. The flag
// and the date are not checked against each other.
Subscriber::Subscriber(const QString& email, const QString& name, bool consent_given,
                       const std::optional<QDateTime>& consent_date) {
    set_email(email);
    name_ = name;
    consent_given_ = consent_given;
    set_consent_date(consent_date);
}

void Subscriber::set_email(const QString& value) {
    if (value.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("Email address is required"));
    const QString normalised = value.trimmed().toLower();
    if (normalised.size() > 255)
        throw ValidationError(QStringLiteral("Email address must be 255 characters or less"));
    if (!EmailAddressRule::matches(normalised))
        throw ValidationError(QStringLiteral("Invalid email format: %1").arg(normalised));
    email_ = normalised;
}

// A date equal to the current time is accepted. An invalid date is stored as no date instead of
// throwing.
void Subscriber::set_consent_date(const std::optional<QDateTime>& value) {
    if (value && value->isValid() && *value > utc_now())
        throw ValidationError(QStringLiteral("Consent date cannot be in the future"));
    consent_date_ = value && value->isValid() ? value : std::nullopt;
}

void Subscriber::give_consent() {
    consent_given_ = true;
    consent_date_ = utc_now();
}

// Leaves the date alone, so it still tells when consent was given; test the flag, not the date,
// for current consent.
void Subscriber::revoke_consent() {
    consent_given_ = false;
}

// Trims pieces and skips blank ones: "news, ,vip" gives "news" and "vip". Repeated tags are kept
// here.
QStringList Subscriber::split_tags(const QString& text) {
    QStringList out;
    if (text.isEmpty())
        return out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            out << tag;
    }
    return out;
}

QStringList Subscriber::get_tags() const {
    return split_tags(tags_);
}

void Subscriber::set_tags(const QStringList& tags) {
    QStringList kept;
    for (const QString& entry : tags) {
        const QString tag = entry.trimmed();
        // This duplicate test is case-sensitive, unlike has_tag, so "VIP" and "vip" passed
        // together are both kept. The first occurrence sets the position.
        if (!tag.isEmpty() && !kept.contains(tag))
            kept << tag;
    }
    tags_ = kept.isEmpty() ? QString() : kept.join(QLatin1Char(','));
}

bool Subscriber::add_tag(const QString& tag) {
    const QString trimmed = tag.trimmed();
    // The blank test is needed as well, since has_tag is false for blank text and set_tags would
    // drop it, yet the method would report an addition.
    if (trimmed.isEmpty() || has_tag(trimmed))
        return false;
    QStringList current = get_tags();
    current << trimmed;
    set_tags(current);
    return true;
}

bool Subscriber::remove_tag(const QString& tag) {
    const QString trimmed = tag.trimmed();
    QStringList current = get_tags();
    const qsizetype before = current.size();
    // Removes all spellings that differ only in case, so "vip" takes out both "VIP" and "vip".
    current.removeIf([&](const QString& t) { return t.compare(trimmed, Qt::CaseInsensitive) == 0; });
    if (current.size() == before)
        return false;
    set_tags(current);
    return true;
}

bool Subscriber::has_tag(const QString& tag) const {
    const QString trimmed = tag.trimmed();
    for (const QString& t : get_tags())
        if (t.compare(trimmed, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Subscriber::display_text() const {
    // The two-argument arg fills both places in one pass, so a name that itself contains "%2" is
    // left as written.
    return name_.isEmpty() ? email_ : QStringLiteral("%1 <%2>").arg(name_, email_);
}

QVariantMap Subscriber::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("email"), email_);
    map.insert(QStringLiteral("name"), text_or_null(name_));
    map.insert(QStringLiteral("tags"), text_or_null(tags_));
    map.insert(QStringLiteral("consent_given"), consent_given_);
    map.insert(QStringLiteral("consent_date"), iso_or_null(consent_date_));
    return map;
}

const QStringList& Subscriber::columns() {
    static const QStringList cols{QStringLiteral("email"), QStringLiteral("name"), QStringLiteral("tags"),
                                  QStringLiteral("consent_given"), QStringLiteral("consent_date")};
    return cols;
}

QVariantList Subscriber::column_values() const {
    return {email_, text_or_null(name_), text_or_null(tags_), consent_given_ ? 1 : 0, time_or_null(consent_date_)};
}

// Reads in the order of columns() and skips the setters, so the address is neither normalised nor
// checked and a stored consent date is not compared with the clock.
void Subscriber::load_columns(const Statement& row, int first) {
    email_ = row.text(first);
    name_ = text_at(row, first + 1);
    tags_ = text_at(row, first + 2);
    consent_given_ = row.int64(first + 3) != 0;
    consent_date_ = time_at(row, first + 4);
}

} // namespace brevlon
