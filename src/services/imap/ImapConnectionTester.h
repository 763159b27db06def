#pragma once

#include "services/imap/ImapServerConfig.h"
#include "services/imap/ImapTestResult.h"

#include <atomic>
#include <memory>

namespace brevlon {

// Connects to an IMAP server, logs in, opens one folder read-only, reads its
// message count and logs out. Blocks for at most the configured time-out;
// never throws.
class ImapConnectionTester {
  public:
    static ImapTestResult test(const ImapServerConfig& config, const QString& folder,
                               std::shared_ptr<const std::atomic_bool> cancel = {});

    // A line break or other control character would not reach the server as
    // typed (the protocol's quoting drops some), so such values are refused.
    static bool has_control_character(const QString& text);
};

} // namespace brevlon
