#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace brevlon {

// What the editor remembers about a campaign made from a built-in template:
// the template's name and the values the user typed. Stored as JSON in the
// campaign's content_data: {"template_name": ..., "token_values": {...}}.
struct CampaignContentData {
    QString template_name;
    QMap<QString, QString> token_values;

    QString to_json() const;
    // Nothing for text that is not a JSON object; missing keys read as empty.
    static std::optional<CampaignContentData> parse(const QString& json);
};

} // namespace brevlon
