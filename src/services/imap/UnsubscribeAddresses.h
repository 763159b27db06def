#pragma once

#include <QStringList>

namespace brevlon {

// The address pattern every unsubscribe extraction uses.
class UnsubscribeAddresses {
  public:
    // Every non-overlapping match, lower-cased, each once, in order of first occurrence.
    static QStringList extract(const QString& text);
    static bool is_address(const QString& text);
};

} // namespace brevlon
