/*
 * Formats with a fixed US English locale, whatever the user's own is.
 */
#include "ui/common/NumberText.h"

#include <QLocale>

namespace brevlon {

QString with_thousands(qint64 value) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(value);
}

} // namespace brevlon
