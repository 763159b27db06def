/*
 * Builds the values that replace tokens in a message and adapts them to the place they go. build()
 * makes one plain-text map per recipient; for_html() and for_text() each derive a new map from it
 * and leave the original unchanged. One build() result can therefore serve the HTML part, the text
 * part and the subject. Escaping happens only in for_html(), so the output of build() must not go
 * into HTML directly.
 */
#include "services/sending/SendTimeTokens.h"

#include "services/TemplateRenderer.h"
#include "services/sending/PlainTextFromHtml.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace brevlon {

namespace {

const QRegularExpression& whitespace() {
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

// Values also fill the subject line, where a line break would start a new header.
QString single_line(const QString& text) {
    // A run of breaks becomes one space, so a CR LF pair does not leave two.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return text.contains(u'\r') || text.contains(u'\n') ? QString(text).replace(breaks, QStringLiteral(" ")) : text;
}

// Control characters (a NUL byte, say) have no place in mail text.
QString without_controls(const QString& text) {
    const auto is_control = [](QChar c) {
        // Line feed and tab stay because text may use them; a carriage return is dropped.
        return (c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7f;
    };
    if (std::none_of(text.begin(), text.end(), is_control))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!is_control(c))
            out.append(c);
    return out;
}

// Names the values for_html() inserts without escaping. A name added here puts its value into the
// HTML as raw markup, so it must never cover subscriber or organisation text.
bool is_link_token(const QString& name) {
    return name == QLatin1String("unsubscribe_url") || name == QLatin1String("preferences_url") ||
           name == QLatin1String("unsubscribe_links");
}

} // namespace

QString SendTimeTokens::first_name_of(const QString& name) {
    const QStringList words = name.split(whitespace(), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

// "Anna Maria Lopez" gives "Maria Lopez", and a single word gives empty text, so a one-word name
// counts as a first name only.
QString SendTimeTokens::last_name_of(const QString& name) {
    const QStringList words = name.split(whitespace(), Qt::SkipEmptyParts);
    return words.size() < 2 ? QString() : words.mid(1).join(u' ');
}

QString SendTimeTokens::english_month_name(int month) {
    static constexpr std::array<const char*, 12> names{"January",   "February", "March",    "April",
                                                       "May",       "June",     "July",     "August",
                                                       "September", "October",  "November", "December"};
    // Month 1 maps to index 0. An invalid date reports month 0 and gets empty text instead of
    // reading outside the array.
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[static_cast<size_t>(month - 1)]) : QString();
}

QMap<QString, QString> SendTimeTokens::build(const QString& subscriber_name, const QString& subscriber_email,
                                             const QString& organization_name, const QString& organization_address,
                                             const UnsubscribeLink& link, const QDateTime& local_now) {
    // Cleaned before it is split, so the full name and both of its parts come from the same text.
    const QString name = single_line(subscriber_name);
    // Year, month and day all come from this one date, so they agree even if midnight passes while
    // the map is built.
    const QDate today = local_now.date();
    // The year is padded to four digits, 987 becoming "0987", while the day has no leading zero.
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
    static const QRegularExpression line_break(QStringLiteral("\\r\\n|\\r"));
    tokens.insert(QStringLiteral("organization_name"), single_line(organization_name));
    // The pattern tries CR LF before a lone CR, so a pair becomes one line feed, not two. The
    // address keeps its lines here; for_html() and for_text() decide later how they appear.
    tokens.insert(QStringLiteral("organization_address"),
                  QString(organization_address).replace(line_break, QStringLiteral("\n")));
    link.apply_to(tokens);
    return tokens;
}

QMap<QString, QString> SendTimeTokens::for_html(const QMap<QString, QString>& tokens) {
    QMap<QString, QString> out;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        if (is_link_token(it.key())) {
            out.insert(it.key(), it.value());
            continue;
        }
        // The renderer's escaping, so preview and sent mail agree.
        QString value = TemplateRenderer::html_escape(without_controls(it.value()));
        // Braces as references: a value never reads as a token to whoever
        // fills tokens after us (the provider).
        value.replace(u'{', QStringLiteral("&#123;")).replace(u'}', QStringLiteral("&#125;"));
        // Must follow the escaping, which would otherwise turn the inserted break tags into
        // visible text. The brace references above are added after it for the same reason: their
        // ampersands would be escaped again.
        value.replace(u'\n', QStringLiteral("<br>"));
        out.insert(it.key(), value);
    }
    return out;
}

// Nothing is HTML-escaped here, since a text part or subject would show the references literally.
// With one_line set, the result may go into a header.
QMap<QString, QString> SendTimeTokens::for_text(const QMap<QString, QString>& tokens, bool one_line) {
    QMap<QString, QString> out;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        // The links block is markup; in text it reads as its words and links.
        const QString value = it.key() == QLatin1String("unsubscribe_links") ? PlainTextFromHtml::convert(it.value())
                                                                             : without_controls(it.value());
        // For a subject, tabs and breaks both become spaces: an address of "1 Main St" and
        // "Springfield" on two lines reads "1 Main St Springfield". This also flattens the line
        // breaks that converting the links block may leave.
        out.insert(it.key(), one_line ? single_line(QString(value).replace(u'\t', u' ')) : value);
    }
    return out;
}

} // namespace brevlon
