#pragma once

#include <QLabel>
#include <QString>

namespace brevlon::settings_labels {

// Shows a status text in one of the page's colours.
void show_status(QLabel* label, const QString& text, const char* colour, bool bold = false);
// A small grey explanatory label (#666, 11 px).
QLabel* hint(const QString& text, QWidget* parent);

} // namespace brevlon::settings_labels
