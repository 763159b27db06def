#pragma once

#include <QList>
#include <QString>

class QTextDocument;

namespace brevlon {

// The user guide: one HTML resource compiled into the application, its
// sections, and the page it is shown and printed in.
class HelpDocument {
  public:
    struct Section {
        QString anchor;
        QString title;
        // Chapters are top-level entries; the others belong to the chapter before them.
        bool chapter;
    };

    static const QList<Section>& sections();
    // The guide's body as stored in the resource.
    static QString body();
    // A whole page at `font_px`, with its own light background and dark
    // text, so that it reads the same in the light and the dark theme.
    static QString page(int font_px);
    // A title page, a page break and the guide, for the PDF.
    static QString print_page(int font_px);
    // True when `anchor` names a section of the guide.
    static bool has_section(const QString& anchor);

    static constexpr const char* BACKGROUND = "#ffffff";
    static constexpr const char* TEXT = "#2c3e50";
};

} // namespace brevlon
