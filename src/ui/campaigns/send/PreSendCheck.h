#pragma once

#include "services/sending/ProviderKind.h"

#include <QList>
#include <QString>

namespace brevlon {

class Campaign;

// One line of the checks a campaign must pass before it can be sent.
struct PreSendCheck {
    QString label;
    bool passed = false;
    QString reason; // why it failed; empty when passed

    // Subject, sender address, content, recipients and a configured service, in that order.
    // `provider`: the service chosen in Settings, named when it is not configured.
    static QList<PreSendCheck> evaluate(const Campaign& campaign, qsizetype recipient_count, bool has_sender,
                                        ProviderKind provider = ProviderKind::SENDGRID);
    static bool all_passed(const QList<PreSendCheck>& checks);
};

} // namespace brevlon
