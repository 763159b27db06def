#include "services/UnsubscribeLink.h"

#include <QUrl>

namespace brevlon {

void UnsubscribeLink::apply_to(QMap<QString, QString>& tokens) const {
    if (has_link()) {
        tokens.insert(QStringLiteral("unsubscribe_url"), url);
        tokens.insert(QStringLiteral("preferences_url"), url);
        tokens.insert(QStringLiteral("unsubscribe_links"), links_html(url, url));
    } else {
        tokens.remove(QStringLiteral("unsubscribe_url"));
        tokens.remove(QStringLiteral("preferences_url"));
        tokens.insert(QStringLiteral("unsubscribe_links"), QStringLiteral(" "));
    }
}

QString UnsubscribeLink::links_html(const QString& unsubscribe_target, const QString& preferences_target) {
    static const QString link_style = QStringLiteral("color: #888888; text-decoration: underline;");
    return QStringLiteral("<p style=\"font-size: 12px; color: #888888; margin: 0;\">\n"
                          "    <a href=\"%1\" style=\"%3\">Unsubscribe</a>\n"
                          "    &nbsp;|&nbsp;\n"
                          "    <a href=\"%2\" style=\"%3\">Update Preferences</a>\n"
                          "</p>")
        .arg(unsubscribe_target, preferences_target, link_style);
}

QString UnsubscribeLink::mailto_url(const QString& mailbox, const QString& subscriber_email,
                                    const QString& subscriber_name) {
    const QString body =
        QStringLiteral("Please remove the following email from your mailing list:\n\n"
                       "Email: %1\nName: %2\n\nThank you.")
            .arg(subscriber_email, subscriber_name.isEmpty() ? QStringLiteral("N/A") : subscriber_name);
    return QStringLiteral("mailto:") + clean_address(mailbox) + QStringLiteral("?subject=") +
           percent_encode(QString::fromLatin1(MAILTO_SUBJECT)) + QStringLiteral("&body=") + percent_encode(body);
}

QString UnsubscribeLink::clean_address(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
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
