/*
 * Turns one recipient's link into message text: token values, a footer block for an HTML body, and
 * the mailto URL that can stand behind the link. with_link_footer places only the
 * unsubscribe_links token; the visible anchor appears when the value set by apply_to is
 * substituted for it. links_html and mailto_url build their text from cleaned, encoded or
 * caller-supplied parts and keep no state.
 */
#include "services/UnsubscribeLink.h"

#include "services/TokenSyntax.h"

#include <QUrl>

namespace brevlon {

void UnsubscribeLink::apply_to(QMap<QString, QString>& tokens) const {
    if (has_link()) {
        tokens.insert(QStringLiteral("unsubscribe_url"), url);
        tokens.insert(QStringLiteral("preferences_url"), url);
        tokens.insert(QStringLiteral("unsubscribe_links"), links_html(url));
    } else {
        // Keys left in the map by the caller are taken out, so a recipient without a link cannot
        // inherit another link's URL.
        tokens.remove(QStringLiteral("unsubscribe_url"));
        tokens.remove(QStringLiteral("preferences_url"));
        // The links token stays defined, as one space, because a footer placed by with_link_footer
        // still refers to it.
        tokens.insert(QStringLiteral("unsubscribe_links"), QStringLiteral(" "));
    }
}

QString UnsubscribeLink::links_html(const QString& target) {
    static const QString link_style = QStringLiteral("color: #888888; text-decoration: underline;");
    // Both values go in through one arg call, which fills the markers in a single pass, so percent
    // escapes in the target, such as the %20 of a mailto link, are never read as markers.
    return QStringLiteral("<p style=\"font-size: 12px; color: #888888; margin: 0;\">\n"
                          "    <a href=\"%1\" style=\"%2\">Unsubscribe</a>\n"
                          "</p>")
        .arg(target, link_style);
}

QString UnsubscribeLink::with_link_footer(const QString& html_body) {
    const QStringList names = TokenSyntax::extract(html_body);
    // A body that holds only preferences_url does not count as placing the link and still gets the
    // footer.
    if (names.contains(QStringLiteral("unsubscribe_url")) || names.contains(QStringLiteral("unsubscribe_links")))
        return html_body;
    const QString footer =
        QStringLiteral("\n<div style=\"text-align: center; margin-top: 24px;\">{{unsubscribe_links}}</div>\n");
    // Searching from the end finds the last closing tag in either case: "Hi</BODY>" gets the
    // footer between "Hi" and "</BODY>". A fragment without the tag gets it at its end.
    const qsizetype body_end = html_body.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (body_end < 0)
        return html_body + footer;
    return QString(html_body).insert(body_end, footer);
}

QString UnsubscribeLink::mailto_url(const QString& mailbox, const QString& subscriber_email,
                                    const QString& subscriber_name) {
    const QString body =
        QStringLiteral("Please remove the following email from your mailing list:\n\n"
                       "Email: %1\nName: %2\n\nThank you.")
            .arg(subscriber_email, subscriber_name.isEmpty() ? QStringLiteral("N/A") : subscriber_name);
    // Subject and body are encoded separately, so an "&" in a subscriber's name becomes %26 and
    // cannot start a new mailto field; line breaks become %0A.
    return QStringLiteral("mailto:") + clean_address(mailbox) + QStringLiteral("?subject=") +
           percent_encode(QString::fromLatin1(MAILTO_SUBJECT)) + QStringLiteral("&body=") + percent_encode(body);
}

QString UnsubscribeLink::clean_address(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Other_Format catches invisible characters such as the zero-width space U+200B, which
        // isSpace does not report.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == u'<' ||
            c == u'>' || c == u'"')
            continue;
        out += c;
    }
    return out;
}

QString UnsubscribeLink::percent_encode(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("/")));
}

} // namespace brevlon
