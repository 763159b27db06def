/*
 * String helpers that turn identifiers and long text into display text; token_title passes its
 * result through title_case.
 */
#include "ui/common/DisplayText.h"

namespace brevlon::display_text {

QString title_case(const QString& text) {
    QString out = text;
    bool after_letter = false;
    for (QChar& c : out) {
        if (c.isLetter()) {
            c = after_letter ? c.toLower() : c.toUpper();
            after_letter = true;
        } else {
            after_letter = false;
        }
    }
    return out;
}

QString token_title(const QString& name) {
    QString spaced = name;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    return title_case(spaced);
}

QString shortened(const QString& text, int limit, int keep) {
    // The result holds keep + 3 characters: limit 10 and keep 7 turn 11 characters into 10.
    return text.size() > limit ? text.left(keep) + QStringLiteral("...") : text;
}

} // namespace brevlon::display_text
