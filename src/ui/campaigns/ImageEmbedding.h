#pragma once

#include "ui/campaigns/EmbeddedImage.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace brevlon {

// Images are embedded into the mail itself as base64 data URIs, so no image
// hosting is needed. These helpers make, find and convert such blocks.
namespace image_embedding {

// Above this file size the user is warned that the mail grows large.
inline constexpr qint64 MAX_IMAGE_SIZE_BYTES = 512000;
// Above this size a file is refused: every recipient would download it inside
// the message, and providers cap the size of one mail.
inline constexpr qint64 MAX_EMBED_SIZE_BYTES = 2 * 1024 * 1024;

// Extension (lower case, with the dot) and MIME type, in the order shown to the user.
const std::vector<std::pair<QString, QString>>& SUPPORTED_IMAGE_TYPES();

// The outcome of reading an image file; error is empty on success.
struct DataUriResult {
    QString data_uri;
    qint64 size_bytes = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// "data:{mime_type};base64,{data}" and the file size. Fails for a missing
// file, an unsupported extension, a file too large to embed and a file
// whose content is not an image of its extension's type.
DataUriResult image_to_base64_data_uri(const QString& path);

// The image block; any align other than "center" or "right" gives "left".
QString generate_image_html(const QString& data_uri, const QString& alt_text = QString(),
                            std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
                            const QString& align = QStringLiteral("center"));

// Every image block of the content, in order.
QList<EmbeddedImage> parse_embedded_images(const QString& html);

// The content with `image` (found by parse_embedded_images in this content)
// replaced by `replacement`. When the content changed since, the first block
// with the same text is replaced; unchanged content when there is none.
QString replace_image_block(const QString& content, const EmbeddedImage& image, const QString& replacement);

// Whole kilobytes (bytes / 1024, rounded to nearest) for messages.
QString kilobytes_text(qint64 bytes);

} // namespace image_embedding

} // namespace brevlon
