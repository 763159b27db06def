#include "services/sending/SendTimeTokens.h"

#include <QRegularExpression>

#include <array>

namespace brevlon {

namespace {

const QRegularExpression& whitespace() {
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

// Values also fill the subject line, where a line break would start a new header.
QString single_line(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return text.contains(u'\r') || text.contains(u'\n') ? QString(text).replace(breaks, QStringLiteral(" ")) : text;
}

} // namespace

QString SendTimeTokens::first_name_of(const QString& name) {
    const QStringList words = name.split(whitespace(), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

QString SendTimeTokens::last_name_of(const QString& name) {
    const QStringList words = name.split(whitespace(), Qt::SkipEmptyParts);
    return words.size() < 2 ? QString() : words.mid(1).join(u' ');
}

QString SendTimeTokens::english_month_name(int month) {
    static constexpr std::array<const char*, 12> names{"January",   "February", "March",    "April",
                                                       "May",       "June",     "July",     "August",
                                                       "September", "October",  "November", "December"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[static_cast<size_t>(month - 1)]) : QString();
}

QMap<QString, QString> SendTimeTokens::build(const QString& subscriber_name, const QString& subscriber_email,
                                             const QString& organization_name, const QString& organization_address,
                                             const UnsubscribeLink& link, const QDateTime& local_now) {
    const QString name = single_line(subscriber_name);
    const QDate today = local_now.date();
    QMap<QString, QString> tokens{
        {QStringLiteral("first_name"), first_name_of(name)},
        {QStringLiteral("last_name"), last_name_of(name)},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), single_line(subscriber_email)},
        {QStringLiteral("year"), QString::number(today.year()).rightJustified(4, u'0')},
        {QStringLiteral("month"), english_month_name(today.month())},
        {QStringLiteral("day"), QString::number(today.day())},
    };
    // Unset, they read as nothing: a literal "{{organization_address}}" in
    // the footer of sent mail helps no one.
    static const QRegularExpression line_break(QStringLiteral("\\r\\n|\\r|\\n"));
    tokens.insert(QStringLiteral("organization_name"), single_line(organization_name));
    tokens.insert(QStringLiteral("organization_address"),
                  QString(organization_address).replace(line_break, QStringLiteral("<br>")));
    link.apply_to(tokens);
    return tokens;
}

} // namespace brevlon
