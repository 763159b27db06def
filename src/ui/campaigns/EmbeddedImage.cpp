/*
 * Reads a block's data URI on demand: the type from the text before the comma, the size and the
 * thumbnail from the base64 after it. Nothing is cached, so each call works through the URI again.
 */
#include "ui/campaigns/EmbeddedImage.h"

#include <QRegularExpression>

namespace brevlon {

namespace {

// The base64 text after the comma of a data URI.
QStringView base64_part(const QString& data_uri) {
    const qsizetype comma = data_uri.indexOf(QLatin1Char(','));
    return comma < 0 ? QStringView() : QStringView(data_uri).mid(comma + 1);
}

} // namespace

QString EmbeddedImage::mime_type() const {
    static const QRegularExpression type(QStringLiteral("^data:([^;,]+)[;,]"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = type.match(data_uri);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("image/unknown");
}

qint64 EmbeddedImage::size_bytes() const {
    // Padding is counted as data, so the estimate can be up to two bytes high: "QQ==" gives 3 but
    // decodes to 1.
    return base64_part(data_uri).size() * 3 / 4;
}

QPixmap EmbeddedImage::to_pixmap(int max_size) const {
    const QByteArray encoded = base64_part(data_uri).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    QPixmap pixmap;
    if (!decoded || !pixmap.loadFromData(*decoded))
        return QPixmap();
    // Smaller images are enlarged as well: 40x20 with max_size 100 becomes 100x50.
    return pixmap.scaled(max_size, max_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace brevlon
