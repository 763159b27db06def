/*
 * Converts image files to data URIs, writes them as HTML blocks, and finds and replaces those
 * blocks in content. The writer and the parser depend on each other: parse_embedded_images()
 * recognises just the markup shape that generate_image_html() produces, so a change to one needs a
 * matching change to the other. A parsed image carries its position and its exact text, and
 * replace_image_block() uses both to find the block again.
 */
#include "ui/campaigns/ImageEmbedding.h"

#include "ui/common/NumberText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace brevlon::image_embedding {

namespace {

QString supported_list() {
    QStringList suffixes;
    for (const auto& [suffix, mime] : SUPPORTED_IMAGE_TYPES())
        suffixes << suffix;
    return suffixes.join(QStringLiteral(", "));
}

// True when the first bytes are those of the claimed type; a renamed text or
// document file is refused before it turns into a broken image in every mail.
bool has_signature(const QByteArray& head, const QString& mime) {
    if (mime == QLatin1String("image/png"))
        return head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
    if (mime == QLatin1String("image/jpeg"))
        return head.startsWith(QByteArray("\xff\xd8\xff", 3));
    if (mime == QLatin1String("image/gif"))
        return head.startsWith("GIF87a") || head.startsWith("GIF89a");
    // A WebP file is a RIFF container: bytes 0 to 3 are "RIFF", 4 to 7 hold a size that differs
    // per file, and 8 to 11 are "WEBP". The size is therefore skipped.
    if (mime == QLatin1String("image/webp"))
        return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    // A type added to SUPPORTED_IMAGE_TYPES() is refused here until it gets its own signature test
    // above.
    return false;
}

// The alt text goes into an attribute; quotes and angle brackets must not end it.
QString escape_attribute(const QString& text) {
    QString out = text;
    // The ampersand goes first. Done last, it would escape the entities made by the other steps,
    // turning "<" into "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

QString unescape_attribute(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand goes last, the reverse of escaping. The alt text "&lt;" is stored as
    // "&amp;lt;"; decoding the ampersand first would turn it into "<".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

// Reads a whole-pixel value from a style attribute. In "height: auto; display: block; height:
// 200px" the first height has no digits and does not match, so the result is 200. No match gives
// nullopt.
std::optional<int> style_pixels(const QString& style, const QString& property) {
    // Anchored at a declaration start, so "max-width" does not count as "width".
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1\\s*:\\s*(\\d+)\\s*px").arg(property),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(style);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    // A number too large for int counts as no value.
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

const std::vector<std::pair<QString, QString>>& SUPPORTED_IMAGE_TYPES() {
    static const std::vector<std::pair<QString, QString>> types{
        {QStringLiteral(".png"), QStringLiteral("image/png")},   {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".webp"), QStringLiteral("image/webp")},
    };
    return types;
}

// The checks run from cheap to costly: existence, extension, size, and only then the content. Each
// failure fills error and returns with data_uri still empty.
DataUriResult image_to_base64_data_uri(const QString& path) {
    DataUriResult result;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        result.error = QStringLiteral("Image file not found: ") + path;
        return result;
    }
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must not be the first character, so a file named ".png" has no suffix and is
    // refused. "photo.final.JPG" gives ".JPG", which is lowered for the comparison.
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    QString mime;
    for (const auto& [known, type] : SUPPORTED_IMAGE_TYPES()) {
        if (suffix.toLower() == known)
            mime = type;
    }
    if (mime.isEmpty()) {
        result.error = QStringLiteral("Unsupported image type: %1. Supported: %2").arg(suffix, supported_list());
        return result;
    }
    // Checked before reading, so an oversized file is not loaded into memory. Exactly 2097152
    // bytes (2048 KB) still passes; as base64 that is 2796204 characters.
    if (info.size() > MAX_EMBED_SIZE_BYTES) {
        result.error = QStringLiteral("Image is too large to embed (%1 KB). The largest image that can be "
                                      "embedded is %2 KB.")
                           .arg(with_thousands(info.size() / 1024), with_thousands(MAX_EMBED_SIZE_BYTES / 1024));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Could not read image file: %1 (%2)").arg(path, file.errorString());
        return result;
    }
    const QByteArray data = file.readAll();
    // The longest signature needs 12 bytes, so the first 16 are enough.
    if (!has_signature(data.left(16), mime)) {
        result.error = QStringLiteral("The file %1 is not a valid %2 image.")
                           .arg(name, mime.section(QLatin1Char('/'), 1).toUpper());
        return result;
    }
    result.data_uri = QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(data.toBase64()));
    result.size_bytes = data.size();
    return result;
}

QString generate_image_html(const QString& data_uri, const QString& alt_text, std::optional<int> width,
                            std::optional<int> height, const QString& align) {
    QStringList style{QStringLiteral("max-width: 100%"), QStringLiteral("height: auto"),
                      QStringLiteral("display: block")};
    // The size comes after "height: auto" because the later declaration of a property wins in CSS.
    // Without a height, "auto" keeps the proportions.
    if (width)
        style << QStringLiteral("width: %1px").arg(*width);
    if (height)
        style << QStringLiteral("height: %1px").arg(*height);
    const QString side =
        (align == QLatin1String("center") || align == QLatin1String("right")) ? align : QStringLiteral("left");
    // All four values go into one arg() call, so a "%1" typed into the alt text stays as it is.
    // With chained calls it would be taken for a placeholder.
    return QStringLiteral("<div style=\"text-align: %1; margin: 20px 0;\">\n"
                          "    <img src=\"%2\" alt=\"%3\" style=\"%4\">\n"
                          "</div>")
        .arg(side, data_uri, escape_attribute(alt_text), style.join(QStringLiteral("; ")));
}

QList<EmbeddedImage> parse_embedded_images(const QString& html) {
    // Spacing and letter case may vary, but the attribute order and the "20px 0" margin are fixed.
    // The captures are align, data URI, alt text and image style. The URI and the alt text end at
    // the first double quote, which is why quotes in the alt text are stored as an entity.
    static const QRegularExpression block(
        QStringLiteral("<div\\s+style\\s*=\\s*\"\\s*text-align\\s*:\\s*(left|center|right)\\s*;\\s*"
                       "margin\\s*:\\s*20px\\s+0\\s*;?\\s*\"\\s*>\\s*"
                       "<img\\s+src\\s*=\\s*\"(data:[^\"]*)\"\\s+alt\\s*=\\s*\"([^\"]*)\"\\s+"
                       "style\\s*=\\s*\"([^\"]*)\"\\s*/?\\s*>\\s*</div\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    QList<EmbeddedImage> images;
    QRegularExpressionMatchIterator it = block.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        EmbeddedImage image;
        // The pattern ignores case, but generate_image_html() compares exactly: "CENTER" left as
        // it is would become "left" on the next save.
        image.align = match.captured(1).toLower();
        image.data_uri = match.captured(2);
        image.alt_text = unescape_attribute(match.captured(3));
        image.width = style_pixels(match.captured(4), QStringLiteral("width"));
        image.height = style_pixels(match.captured(4), QStringLiteral("height"));
        image.full_html = match.captured(0);
        image.start_pos = match.capturedStart(0);
        // One past the last character, so end_pos - start_pos is the length of full_html.
        image.end_pos = match.capturedEnd(0);
        images << image;
    }
    return images;
}

QString replace_image_block(const QString& content, const EmbeddedImage& image, const QString& replacement) {
    QString out = content;
    const qsizetype length = image.end_pos - image.start_pos;
    // The position is trusted only if it lies within the content and still holds the same text.
    // This also picks the right one of several identical blocks.
    if (image.start_pos >= 0 && length > 0 && image.end_pos <= content.size() &&
        QStringView(content).mid(image.start_pos, length) == image.full_html) {
        out.replace(image.start_pos, length, replacement);
        return out;
    }
    const qsizetype first = content.indexOf(image.full_html);
    // indexOf() finds an empty text at position 0, so without the second test an empty full_html
    // would insert the replacement at the start.
    if (first >= 0 && !image.full_html.isEmpty())
        out.replace(first, image.full_html.size(), replacement);
    return out;
}

// Small files can show as 0: 300 bytes give "0", 700 give "1".
QString kilobytes_text(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 0);
}

} // namespace brevlon::image_embedding
