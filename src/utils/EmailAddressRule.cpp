#include "utils/EmailAddressRule.h"

#include <QRegularExpression>

namespace brevlon {

bool EmailAddressRule::matches(const QString& address) {
    if (address.isEmpty())
        return false;
    // Anchored with \A...\z so that a trailing line break cannot slip through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
    return pattern.match(address).hasMatch();
}

} // namespace brevlon
