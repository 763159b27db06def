#pragma once

#include <QString>

namespace brevlon {

// The release notes shown by the what's-new dialog: a small Markdown file
// compiled into the application, turned into HTML line by line.
class ReleaseNotes {
  public:
    static constexpr const char* RESOURCE = ":/help/whats-new.md";

    // Empty when the resource is missing or unreadable (logged).
    static QString read(const QString& path = QString::fromLatin1(RESOURCE));
    // "# " and "## " headings, "- " list items (the first **pair** bold),
    // paragraphs (every **pair** bold), blank lines as breaks. The text is
    // escaped first, so "<", ">" and "&" show as written.
    static QString to_html(const QString& markdown);
};

} // namespace brevlon
