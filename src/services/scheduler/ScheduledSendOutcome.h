#pragma once

#include <QString>

namespace brevlon {

// How a scheduled send ended; the campaign's status says the same.
struct ScheduledSendOutcome {
    bool success = false;
    QString error;
    int sent = 0;
    int failed = 0;

    static ScheduledSendOutcome failure(const QString& text) {
        ScheduledSendOutcome outcome;
        outcome.error = text;
        return outcome;
    }
};

} // namespace brevlon
