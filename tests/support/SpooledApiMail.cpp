/*
 * Flattens the nested recipient lists of a stored request body; an absent list adds nothing, but
 * an entry without an email adds an empty string.
 */
#include "support/SpooledApiMail.h"

#include <QJsonArray>

namespace brevlon::test {

QStringList SpooledApiMail::recipients() const {
    QStringList out;
    for (const auto& personalization : body.value(QStringLiteral("personalizations")).toArray())
        for (const auto& to : personalization.toObject().value(QStringLiteral("to")).toArray())
            out << to.toObject().value(QStringLiteral("email")).toString();
    return out;
}

} // namespace brevlon::test
