#pragma once

#include <QString>

namespace brevlon {

// The text/plain alternative of an HTML-only message: the readable text with
// paragraphs and line breaks kept, links as "text (address)", scripts,
// styles and the head dropped, character references decoded.
class PlainTextFromHtml {
  public:
    static QString convert(const QString& html);
};

} // namespace brevlon
