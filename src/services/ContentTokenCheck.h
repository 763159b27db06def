#pragma once

#include <QString>
#include <QStringList>

namespace brevlon {

// Content tokens are filled in the editor, never at send time: one still
// unfilled would reach every recipient as "{{main_content}}".
class ContentTokenCheck {
  public:
    // Distinct names, in order of first appearance: content tokens written in
    // the subject or body, then those of the campaign's built-in template
    // whose stored editor value is empty. Send-time tokens never count.
    static QStringList unfilled(const QString& subject, const QString& body, const QString& content_data);
    // "{{a}}, {{b}}": the names as the user sees them in a template.
    static QString describe(const QStringList& names);
};

} // namespace brevlon
