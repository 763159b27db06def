#pragma once

#include <QString>
#include <QStringList>

namespace brevlon {

// How tooltips behave.
struct TooltipConfig {
    int delay_ms = 500;
    int visible_time_ms = 10000;
    bool show_help_icons = true;
    bool enable_whats_this = true;
    bool use_rich_tooltips = true;
};

// The help texts of one widget: a short tooltip, an optional longer
// explanation and example, and the help topic that explains more.
struct TooltipContent {
    QString widget_id;
    QString short_text;
    QString long_text;
    QString example;
    QString help_topic;
    QStringList keywords;

    bool has_extended_help() const { return !long_text.isEmpty() || !help_topic.isEmpty(); }
    // The short text; extended, followed by the long text and the example,
    // each after a blank line.
    QString get_tooltip_text(bool extended = false) const;
};

} // namespace brevlon
