/*
 * Converts the editor's template name and token values to compact JSON text and back, so that
 * parse() restores what to_json() wrote. Reading is lenient once the text is a JSON object: parts
 * of the wrong type are dropped or left empty instead of failing the whole parse.
 */
#include "services/CampaignContentData.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace brevlon {

QString CampaignContentData::to_json() const {
    QJsonObject values;
    for (auto it = token_values.constBegin(); it != token_values.constEnd(); ++it)
        values.insert(it.key(), it.value());
    const QJsonObject root{{QStringLiteral("template_name"), template_name}, {QStringLiteral("token_values"), values}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

std::optional<CampaignContentData> CampaignContentData::parse(const QString& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    CampaignContentData data;
    // toString() gives an empty string for a missing or non-string name, so callers can get data
    // without a usable template name.
    data.template_name = root.value(QStringLiteral("template_name")).toString();
    const QJsonObject values = root.value(QStringLiteral("token_values")).toObject();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.value().isString())
            data.token_values.insert(it.key(), it.value().toString());
    }
    return data;
}

} // namespace brevlon
