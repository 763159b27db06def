#include "repositories/SubscriberSelection.h"

#include "repositories/SubscriberRepository.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brevlon {

QString SubscriberFilter::where(QVariantList& params) const {
    QStringList conditions;
    if (!search_text.isEmpty()) {
        const QString pattern = QLatin1Char('%') + search_text + QLatin1Char('%');
        conditions << QStringLiteral("(email LIKE ? OR name LIKE ?)");
        params << pattern << pattern;
    }
    if (consented)
        conditions << (*consented ? QStringLiteral("(%1)") : QStringLiteral("NOT (%1)"))
                          .arg(QLatin1String(SubscriberRepository::CONSENTED_WHERE));
    if (!tag.isEmpty()) {
        conditions << QStringLiteral("tags_has(tags, ?) = 1");
        params << tag;
    }
    return conditions.isEmpty() ? QStringLiteral("1 = 1") : conditions.join(QStringLiteral(" AND "));
}

QString SubscriberSelection::where(QVariantList& params) const {
    if (!ids)
        return filter.where(params);
    // One bound value however many ids: the statement stays one statement.
    QJsonArray array;
    for (qint64 id : *ids)
        array.append(id);
    params << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    return QStringLiteral("id IN (SELECT value FROM json_each(?))");
}

} // namespace brevlon
