/*
 * Finds parts and headers in a raw message by searching for byte patterns rather than parsing the
 * MIME structure. It relies on CRLF line ends and, for the body parts, on base64 content, and
 * reads the decoded bytes as UTF-8.
 */
#include "support/MailText.h"

#include <QList>

namespace brevlon::test {

static QString part(const QByteArray& raw, const char* content_type) {
    const qsizetype type = raw.indexOf(QByteArray("Content-Type: ") + content_type);
    if (type < 0)
        return {};
    const qsizetype body = raw.indexOf("\r\n\r\n", type) + 4;
    // The closing boundary line starts with two hyphens, which standard base64 never contains, so
    // the encoded text cannot end the part early.
    const qsizetype end = raw.indexOf("\r\n--", body);
    return QString::fromUtf8(QByteArray::fromBase64(raw.mid(body, end - body).replace("\r\n", "")));
}

QString MailText::html_part(const QByteArray& raw) {
    return part(raw, "text/html");
}

QString MailText::plain_part(const QByteArray& raw) {
    return part(raw, "text/plain");
}

QString MailText::header(const QByteArray& raw, const QByteArray& name) {
    // Cutting at the first blank line keeps the parts' own headers out; the added CRLF lets the
    // very first header match too.
    const QByteArray head = "\r\n" + raw.left(raw.indexOf("\r\n\r\n"));
    const qsizetype at = head.toLower().indexOf("\r\n" + name.toLower() + ":");
    if (at < 0)
        return {};
    const qsizetype start = at + 2 + name.size() + 1;
    qsizetype end = head.indexOf("\r\n", start);
    // Folded lines continue with white space.
    while (end >= 0 && end + 2 < head.size() && (head[end + 2] == ' ' || head[end + 2] == '\t'))
        end = head.indexOf("\r\n", end + 2);
    QByteArray value = head.mid(start, end < 0 ? -1 : end - start);
    return QString::fromUtf8(value.replace("\r\n", "")).trimmed();
}

QString MailText::subject(const QByteArray& raw) {
    const qsizetype start = raw.indexOf("\r\nSubject: ") + 11;
    const QByteArray value = raw.mid(start, raw.indexOf("\r\n", start) - start);
    const QList<QByteArray> parts = value.split('?');
    // For example, =?utf-8?B?SGk=?= splits into five pieces and index 3 is SGk=, which decodes to
    // Hi.
    if (value.startsWith("=?") && parts.size() >= 5) {
        if (parts.at(2).toUpper() == "B")
            return QString::fromUtf8(QByteArray::fromBase64(parts.at(3)));
        // Underscores become spaces before decoding, so an encoded =5F still yields a real
        // underscore.
        return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(parts.at(3)).replace('_', ' '), '='));
    }
    return QString::fromUtf8(value);
}

} // namespace brevlon::test
