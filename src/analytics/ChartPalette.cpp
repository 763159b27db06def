/*
 * Hands out chart colours from one fixed list, built on first use and shared by later calls.
 */
#include "analytics/ChartPalette.h"

namespace brevlon {

const QStringList& ChartPalette::colours() {
    static const QStringList palette{QStringLiteral("#2196F3"), QStringLiteral("#4CAF50"), QStringLiteral("#FF9800"),
                                     QStringLiteral("#E91E63"), QStringLiteral("#9C27B0"), QStringLiteral("#00BCD4"),
                                     QStringLiteral("#FFEB3B"), QStringLiteral("#795548")};
    return palette;
}

// With eight colours, index 9 wraps to position 1 and -3 gives position 0.
QString ChartPalette::at(qsizetype index) {
    return colours().at(std::max<qsizetype>(0, index) % colours().size());
}

} // namespace brevlon
