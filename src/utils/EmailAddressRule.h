#pragma once

#include <QString>

namespace brevlon {

// The one address check of the whole system (subscriber records, forms,
// settings, both senders): plain ASCII local part and domain, a last label
// of at least two letters, nothing around it.
class EmailAddressRule {
  public:
    static bool matches(const QString& address);
};

} // namespace brevlon
