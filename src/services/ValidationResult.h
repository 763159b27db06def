#pragma once

#include <QStringList>

namespace brevlon {

// Outcome of TemplateRenderer::validate_template.
struct ValidationResult {
    bool is_valid = true;
    QStringList errors;
    QStringList warnings;
    // Every token name of body and subject, each once.
    QStringList required_tokens;
};

} // namespace brevlon
