#pragma once

#include <QList>
#include <QString>

namespace brevlon {

class Campaign;

// One line of the checks a campaign must pass before it can be sent.
struct PreSendCheck {
    QString label;
    bool passed = false;
    QString reason; // why it failed; empty when passed

    // Subject, sender address, content, content fields filled, recipients and a configured service, in that order.
    static QList<PreSendCheck> evaluate(const Campaign& campaign, qsizetype recipient_count, bool has_sender);
    static bool all_passed(const QList<PreSendCheck>& checks);
};

} // namespace brevlon
