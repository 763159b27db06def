#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

namespace brevlon {

// One image block found in HTML content: the data URI, the settings written
// into the block, and where the block sits in the content.
struct EmbeddedImage {
    QString data_uri;
    QString alt_text;
    std::optional<int> width;
    std::optional<int> height;
    QString align = QStringLiteral("center");
    QString full_html;
    qsizetype start_pos = 0;
    qsizetype end_pos = 0;

    // The type inside the data URI, "image/unknown" when it cannot be read.
    QString mime_type() const;
    // Decoded size estimated from the base64 length (three quarters, rounded down).
    qint64 size_bytes() const;
    // A thumbnail scaled to fit max_size, or a null pixmap when the data does not decode.
    QPixmap to_pixmap(int max_size = 100) const;
};

} // namespace brevlon
