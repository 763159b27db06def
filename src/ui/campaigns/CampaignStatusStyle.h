#pragma once

#include "ui/campaigns/CampaignData.h"

#include <QColor>
#include <QString>

namespace brevlon {

// How a campaign status is shown: its text, colour and tooltip.
struct CampaignStatusStyle {
    // "Draft", "Sending...", ...; the stored value itself when unknown.
    static QString text(const QString& status);
    // "#000000" for an unknown status.
    static QString color(const QString& status);
    // That colour in a shade that reads on the theme's table rows (several
    // of the colours above are too pale for white, all too dark for black).
    static QColor readable_color(const QString& status);
    static QString tooltip(const CampaignData& campaign);
    // Stored UTC time in local time, "yyyy-MM-dd HH:mm".
    static QString local_time_text(const QDateTime& utc);
};

} // namespace brevlon
