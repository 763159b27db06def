/*
 * Turns a stored campaign status into what the user sees: label, colour, tooltip and local time.
 * The functions keep no state beyond constant lookup tables. The readable colour starts from the
 * plain one and adapts it to the current palette, while the tooltip builds its times with the same
 * formatter that is public for other callers.
 */
#include "ui/campaigns/CampaignStatusStyle.h"

#include "ui/theme/TextTone.h"

#include <QApplication>
#include <QMap>
#include <QPalette>

namespace brevlon {

QString CampaignStatusStyle::text(const QString& status) {
    static const QMap<QString, QString> texts{{"draft", "Draft"},
                                              {"scheduled", "Scheduled"},
                                              {"sending", "Sending..."},
                                              {"sent", "Sent"},
                                              {"failed", "Failed"}};
    return texts.value(status, status);
}

QString CampaignStatusStyle::color(const QString& status) {
    static const QMap<QString, QString> colors{{"draft", "#95a5a6"},
                                               {"scheduled", "#3498db"},
                                               {"sending", "#f39c12"},
                                               {"sent", "#27ae60"},
                                               {"failed", "#e74c3c"}};
    return colors.value(status, QStringLiteral("#000000"));
}

QColor CampaignStatusStyle::readable_color(const QString& status) {
    const QPalette palette = QApplication::palette();
    // Rows alternate between the two; both are light or both dark.
    QColor shade = readable_on(QColor(color(status)), palette.color(QPalette::Base));
    // The second pass starts from the first result, not from the raw status colour, so the
    // adjustment made for the base shade is carried into the one for alternate rows.
    return readable_on(shade, palette.color(QPalette::AlternateBase));
}

QString CampaignStatusStyle::tooltip(const CampaignData& campaign) {
    const QString& status = campaign.status;
    if (status == QLatin1String("draft"))
        return QStringLiteral("This campaign is a draft and has not been sent");
    // Without a scheduled time the text simply ends after "on "; the optional is tested before it
    // is dereferenced.
    if (status == QLatin1String("scheduled"))
        return QStringLiteral("Scheduled to send on ") +
               (campaign.scheduled_for ? local_time_text(*campaign.scheduled_for) : QString());
    if (status == QLatin1String("sending"))
        return QStringLiteral("This campaign is currently being sent");
    if (status == QLatin1String("sent"))
        return QStringLiteral("Sent on ") + (campaign.sent_at ? local_time_text(*campaign.sent_at) : QString());
    if (status == QLatin1String("failed"))
        return QStringLiteral("This campaign failed to send");
    return QString();
}

QString CampaignStatusStyle::local_time_text(const QDateTime& utc) {
    if (!utc.isValid())
        return QString();
    QDateTime stored = utc;
    // Relabels the copy as UTC without moving its clock reading, whatever spec it arrived with. A
    // stored 12:00 then shows as 14:00 where local time is UTC+2; without this, a value marked as
    // local would stay 12:00.
    stored.setTimeSpec(Qt::UTC);
    return stored.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace brevlon
