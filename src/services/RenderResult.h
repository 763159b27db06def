#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brevlon {

// Outcome of one rendering by TemplateRenderer.
struct RenderResult {
    QString html_body;
    QString subject;
    // Null when the template has no preview text.
    std::optional<QString> preview_text;
    // Each name once, in the order first met.
    QStringList missing_tokens;
    QStringList warnings;

    bool is_complete() const { return missing_tokens.isEmpty(); }
};

} // namespace brevlon
