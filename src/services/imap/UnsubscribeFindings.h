#pragma once

#include "services/imap/UnsubscribeScanner.h"

#include <QHash>
#include <QSet>

namespace brevlon {

// Adds what parsed request mails say to a scan's result: whose address
// counts, what needs confirmation, and which request stands when several
// name the same address. Finds an address's earlier finding at once, however
// many there are. The result and request must outlive it.
class UnsubscribeFindings {
  public:
    UnsubscribeFindings(UnsubscribeScanResult& result, const UnsubscribeScanRequest& request);

    void add(const UnsubscribeMessage& message);

  private:
    UnsubscribeScanResult& result_;
    const UnsubscribeScanRequest& request_;
    QSet<QString> own_;
    // Where each address found so far stands in the findings.
    QHash<QString, qsizetype> found_;
};

} // namespace brevlon
