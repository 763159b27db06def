/*
 * Builds a widget's tooltip text, short or extended.
 */
#include "ui/help/TooltipContent.h"

namespace brevlon {

QString TooltipContent::get_tooltip_text(bool extended) const {
    // An example alone does not count as extended help, so only the short text is returned.
    if (!extended || !has_extended_help())
        return short_text;
    QString text = short_text;
    if (!long_text.isEmpty())
        text += QStringLiteral("\n\n") + long_text;
    if (!example.isEmpty())
        text += QStringLiteral("\n\nExample: ") + example;
    return text;
}

} // namespace brevlon
