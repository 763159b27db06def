/*
 * Copies HTML while replacing quoted base64 image sources with a short note of type and
 * approximate size; text between matches is copied unchanged.
 */
#include "ui/campaigns/CollapsedImages.h"

#include <QRegularExpression>

namespace brevlon {

QString collapsed_size_text(qint64 bytes) {
    return bytes > 1024 ? QStringLiteral("%1KB").arg(bytes / 1024) : QStringLiteral("%1B").arg(bytes);
}

QString collapse_embedded_images(const QString& html) {
    // The closing \2 demands the same quote character that opened the value.
    static const QRegularExpression data_src(
        QStringLiteral("(src\\s*=\\s*)([\"'])data:image/([^;,\"']+);base64,([^\"']*)\\2"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(html.size());
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = data_src.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).mid(last, match.capturedStart(0) - last);
        // Four base64 characters encode three bytes: 2732 characters give 2049, shown as 2KB.
        // Padding is counted too, so the result can be slightly high.
        const qint64 bytes = match.capturedLength(4) * 3 / 4;
        const QString quote = match.captured(2);
        out += match.captured(1) + quote +
               QStringLiteral("[BASE64 %1 ~%2]").arg(match.captured(3).toUpper(), collapsed_size_text(bytes)) + quote;
        last = match.capturedEnd(0);
    }
    out += QStringView(html).mid(last);
    return out;
}

} // namespace brevlon
