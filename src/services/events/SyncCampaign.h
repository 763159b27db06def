#pragma once

#include <QDateTime>
#include <QString>

namespace brevlon {

// One campaign a sync run polls for: who sent it, and from when.
struct SyncCampaign {
    qint64 id = 0;
    QString name;
    QString from_email;
    QDateTime since; // the earliest send still inside the provider's window
};

} // namespace brevlon
