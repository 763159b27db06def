#pragma once

#include "services/imap/ImapServerConfig.h"
#include "services/imap/UnsubscribeMessage.h"
#include "services/imap/UnsubscribeScanResult.h"

#include <atomic>
#include <memory>

namespace brevlon {

struct UnsubscribeScanRequest {
    ImapServerConfig server; // its time-out applies to connecting and to each exchange
    QString folder = QStringLiteral("INBOX");
    // Never unsubscribed, wherever they appear (sender, reply-to, mailbox).
    QStringList own_addresses;
    qint64 max_message_bytes = 1024 * 1024;
    int max_nesting = 20;
    int max_addresses_per_message = 5;
    // Request mails are fetched many per exchange (a round trip each would
    // dominate the scan): at most this many, of at most this many bytes
    // together, so that no exchange carries more than one mail at the size
    // cap may and the exchange's time-out still fits it (a mail over the
    // byte budget goes alone).
    int fetch_batch = 200;
    qint64 fetch_batch_bytes = 1024 * 1024;
};

// Reads unsubscribe requests from an IMAP folder without changing it: the
// folder is opened read-only and messages are fetched without setting any
// flag. Mail over the size cap or nested too deeply is skipped and reported,
// never parsed. Blocks; run it on a worker thread. Never throws.
class UnsubscribeScanner {
  public:
    static UnsubscribeScanResult scan(const UnsubscribeScanRequest& request,
                                      std::shared_ptr<const std::atomic_bool> cancel = {});

    // Adds what one parsed request mail says to the result (the rules for
    // whose address counts and what needs confirmation).
    static void add_message(UnsubscribeScanResult& result, const UnsubscribeMessage& message,
                            const UnsubscribeScanRequest& request);
    // The same for several mails, in their order.
    static void add_messages(UnsubscribeScanResult& result, const QList<UnsubscribeMessage>& messages,
                             const UnsubscribeScanRequest& request);
    // FOUND or NO_ADDRESSES once every message is in.
    static void finish(UnsubscribeScanResult& result);
};

} // namespace brevlon
