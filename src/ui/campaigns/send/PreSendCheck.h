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

    // The organisation settings the send-time tokens take their values from.
    struct Organization {
        QString name;
        QString address;
    };

    // Subject, sender address, content, content fields filled, recipients and
    // a configured service, in that order; then, when the subject or body uses
    // an organisation token, whether its setting is filled in (else the token
    // would reach the recipients as written). `provider`: the service chosen
    // in Settings, named when it is not configured.
    static QList<PreSendCheck> evaluate(const Campaign& campaign, qsizetype recipient_count, bool has_sender,
                                        const Organization& organization,
                                        ProviderKind provider = ProviderKind::SENDGRID);
    static bool all_passed(const QList<PreSendCheck>& checks);
};

} // namespace brevlon
