#pragma once

#include "services/sending/ResolvedRecipients.h"

#include <optional>

namespace brevlon {

class Session;

// Resolves the recipients of a send: every subscriber with consent, or the
// consenting subscribers a segment's rules match. Only reads; database
// errors propagate.
class RecipientResolver {
  public:
    explicit RecipientResolver(Session& session) : session_(session) {}

    ResolvedRecipients resolve(const std::optional<qint64>& segment_id);

  private:
    Session& session_;
};

} // namespace brevlon
