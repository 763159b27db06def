#include "support/MailText.h"

#include <QList>

namespace brevlon::test {

QString MailText::html_part(const QByteArray& raw) {
    const qsizetype type = raw.indexOf("Content-Type: text/html");
    if (type < 0)
        return {};
    const qsizetype body = raw.indexOf("\r\n\r\n", type) + 4;
    const qsizetype end = raw.indexOf("\r\n--", body);
    return QString::fromUtf8(QByteArray::fromBase64(raw.mid(body, end - body).replace("\r\n", "")));
}

QString MailText::subject(const QByteArray& raw) {
    const qsizetype start = raw.indexOf("\r\nSubject: ") + 11;
    const QByteArray value = raw.mid(start, raw.indexOf("\r\n", start) - start);
    const QList<QByteArray> parts = value.split('?');
    if (value.startsWith("=?") && parts.size() >= 5) {
        if (parts.at(2).toUpper() == "B")
            return QString::fromUtf8(QByteArray::fromBase64(parts.at(3)));
        return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(parts.at(3)).replace('_', ' '), '='));
    }
    return QString::fromUtf8(value);
}

} // namespace brevlon::test
