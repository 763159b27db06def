#pragma once

#include <QString>

namespace brevlon {

// Guards for values that end up in mail headers, on the SMTP path and in the
// provider's request body alike: a value may never start a new header line.
class HeaderText {
  public:
    // Every line break and other control character becomes one space.
    static QString single_line(const QString& value);
    // A field name: printable ASCII without spaces or colon.
    static bool is_valid_name(const QString& name);
    // Names the senders set themselves; an extra header may not replace them.
    static bool is_reserved_name(const QString& name);
};

} // namespace brevlon
