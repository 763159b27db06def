#pragma once

class QPushButton;
class QString;
class QWidget;

namespace brevlon {

// A filled page-action button (white bold text on `colour`, `hover` under the
// mouse) whose padding and radius follow a live font change.
QPushButton* coloured_button(const QString& text, const char* colour, const char* hover, QWidget* parent);

} // namespace brevlon
