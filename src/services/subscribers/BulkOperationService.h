#pragma once

#include "services/subscribers/BulkAction.h"

namespace brevlon {

class Session;

// Runs a bulk action as one transaction, with set-based statements, and
// keeps the tags' usage counts right. A failure anywhere rolls the whole
// action back and says so; nothing is reported done that was not.
class BulkOperationService {
  public:
    explicit BulkOperationService(Session& session) : session_(session) {}

    BulkResult run(const BulkAction& action);
    // The same on a session of its own, for a worker thread.
    static BulkResult run_in_own_session(const BulkAction& action);

  private:
    Session& session_;
};

} // namespace brevlon
