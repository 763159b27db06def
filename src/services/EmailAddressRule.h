#pragma once

#include <QString>

namespace brevlon {

// The address check both senders apply: plain ASCII local part and domain,
// a last label of at least two letters, nothing around it.
class EmailAddressRule {
  public:
    static bool matches(const QString& address);
};

} // namespace brevlon
