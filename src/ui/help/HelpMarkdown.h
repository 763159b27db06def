#pragma once

#include <QString>

namespace brevlon {

// The Markdown of the help topics as HTML: headings, bold and italic,
// fenced and inline code, tables, hyphen lists, links and paragraphs. Text
// is escaped before any markup is added, so "Name <email>" or "x < y & z"
// show as written, and code spans never receive emphasis.
class HelpMarkdown {
  public:
    static QString to_html(const QString& markdown);
    // The HTML inside the help browser's page style.
    static QString page(const QString& markdown);

  private:
    static QString inline_html(const QString& text);
};

} // namespace brevlon
