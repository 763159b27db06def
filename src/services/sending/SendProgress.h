#pragma once

#include <QMetaType>
#include <QString>

namespace brevlon {

// What a send run reports after each batch: the campaign's delivery-log
// counts, as the batch queue's status gives them.
struct SendProgress {
    int sent = 0;
    int failed = 0;
    int remaining = 0;
    int total = 0;
    QString current_email;
    QString error_message;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::SendProgress)
