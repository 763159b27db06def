#pragma once

#include "ui/theme/TextTone.h"

#include <QLabel>
#include <QString>

namespace brevlon::settings_labels {

// Shows a status text in the tone's colour of the current theme.
void show_status(QLabel* label, const QString& text, TextTone tone, bool bold = false);
// A small muted explanatory label (11 px at the base font size).
QLabel* hint(const QString& text, QWidget* parent);
// Gives every toned label under `root` its tone's colour of the theme now applied.
void refresh_tones(QWidget* root);

} // namespace brevlon::settings_labels
