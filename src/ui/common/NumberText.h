#pragma once

#include <QString>

namespace brevlon {

// A whole number with comma thousands separators: 1250 -> "1,250".
QString with_thousands(qint64 value);

} // namespace brevlon
