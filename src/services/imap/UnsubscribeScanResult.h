#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QStringList>

#include <optional>

namespace brevlon {

// One address a scan found, with the request it came from (the latest one
// when several name it).
struct UnsubscribeFinding {
    QString address;
    QString sender; // the request's From address
    std::optional<QDateTime> date;
    QString message_id;
    // Named only in the body of another sender's mail, or in a mail naming
    // many addresses: applied only when the user confirms it.
    bool needs_confirmation = false;
    QString note;
};

struct SkippedRequest {
    int number = 0; // the message's number in the folder
    QString sender;
    QString reason;
};

struct UnsubscribeScanResult {
    enum class Outcome { FOUND, NO_MESSAGES, NO_ADDRESSES, SEARCH_FAILED, IMAP_ERROR, ERROR, CANCELLED };

    Outcome outcome = Outcome::ERROR;
    int message_count = 0; // request mails found, skipped ones included
    QList<UnsubscribeFinding> findings;
    QList<SkippedRequest> skipped;
    QStringList own_addresses_ignored;
    QString error;

    // The scan status line the user sees.
    QString status_text() const;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::UnsubscribeScanResult)
