#pragma once

#include "ui/campaigns/TokenEditorWidget.h"

// Fills every content field still empty, so the campaign passes the
// unfilled-content check; header-only, as the shared support has no widgets.
inline void fill_remaining_fields(brevlon::TokenEditorWidget& editor, const QString& text = QStringLiteral("Filled")) {
    for (const QString& token : editor.get_content_tokens())
        if (editor.field_text(token).trimmed().isEmpty())
            editor.set_field_text(token, text + QLatin1Char(' ') + token);
}
