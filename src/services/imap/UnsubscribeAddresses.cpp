/*
 * Finds e-mail addresses with one regular expression, compiled on first use and shared by both
 * methods: one searches anywhere in a text, the other demands that the text be nothing but an
 * address.
 */
#include "services/imap/UnsubscribeAddresses.h"

#include <QRegularExpression>

namespace brevlon {

namespace {

const QRegularExpression& pattern() {
    static const QRegularExpression re(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}"));
    return re;
}

} // namespace

QStringList UnsubscribeAddresses::extract(const QString& text) {
    QStringList found;
    QRegularExpressionMatchIterator it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const QString address = it.next().captured(0).toLower();
        if (!found.contains(address))
            found << address;
    }
    return found;
}

bool UnsubscribeAddresses::is_address(const QString& text) {
    const QRegularExpressionMatch match = pattern().match(text);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == text.size();
}

} // namespace brevlon
