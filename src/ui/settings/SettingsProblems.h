#pragma once

#include <QString>
#include <QStringList>

namespace brevlon {

// What a save found wrong on the settings page. Missing or malformed values
// are listed first, then values that must stay on one line, each in the
// order the tabs report them.
class SettingsProblems {
  public:
    void add(const QString& message) { invalid_ << message; }
    // Single-line values end up in protocol lines and headers, where a line
    // break would change their meaning.
    void check_single_line(const char* name, const QString& value);

    bool is_empty() const { return invalid_.isEmpty() && multi_line_.isEmpty(); }
    QStringList messages() const { return invalid_ + multi_line_; }

  private:
    QStringList invalid_;
    QStringList multi_line_;
};

} // namespace brevlon
