#pragma once

#include <QString>
#include <QStringList>

namespace brevlon {

// The charts' default colours, used in order and repeated from the start for more items.
class ChartPalette {
  public:
    static const QStringList& colours();
    // The colour for the item at a position; negative positions count as 0.
    static QString at(qsizetype index);
};

} // namespace brevlon
