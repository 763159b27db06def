/*
 * Prepares text for mail headers: single_line() flattens a value so that a line break in it cannot
 * start a further header, and the two name checks judge a header name by its characters and
 * against a reserved list.
 */
#include "services/HeaderText.h"

#include <QStringList>

namespace brevlon {

QString HeaderText::single_line(const QString& value) {
    QString out;
    out.reserve(value.size());
    bool last_was_break = false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // The range below 0x20 includes tab, which the next test lets through. In a run such as CR
        // LF CR LF only the first character adds a space.
        const bool control = u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029;
        if (control && u != u'\t') {
            // "\r\n" becomes one space, not two.
            if (!last_was_break)
                out += QLatin1Char(' ');
            last_was_break = true;
            continue;
        }
        last_was_break = false;
        out += c;
    }
    return out;
}

bool HeaderText::is_valid_name(const QString& name) {
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // 33 to 126 is printable ASCII without the space; the colon is excluded because it ends a
        // header name.
        if (u < 33 || u > 126 || u == u':')
            return false;
    }
    return true;
}

bool HeaderText::is_reserved_name(const QString& name) {
    static const QStringList reserved{QStringLiteral("From"),         QStringLiteral("To"),
                                      QStringLiteral("Cc"),           QStringLiteral("Bcc"),
                                      QStringLiteral("Subject"),      QStringLiteral("Reply-To"),
                                      QStringLiteral("Sender"),       QStringLiteral("MIME-Version"),
                                      QStringLiteral("Content-Type"), QStringLiteral("Content-Transfer-Encoding"),
                                      QStringLiteral("Date"),         QStringLiteral("Message-ID")};
    // Header names ignore case, so subject is reserved just like Subject.
    return reserved.contains(name, Qt::CaseInsensitive);
}

} // namespace brevlon
