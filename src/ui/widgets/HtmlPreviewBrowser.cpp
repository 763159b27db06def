/*
 * Shows HTML in which images load only from base64 data URLs; other resource requests get an empty
 * result, and external links open outside the widget.
 */
#include "ui/widgets/HtmlPreviewBrowser.h"

#include <QImage>
#include <QUrl>

namespace brevlon {

HtmlPreviewBrowser::HtmlPreviewBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenExternalLinks(true);
    setOpenLinks(true);
}

QVariant HtmlPreviewBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource || name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return QVariant();
    const QString text = name.toString(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // The part before the comma decides: "data:image/png;base64" passes, "data:image/png" does
    // not.
    if (comma < 0 || !text.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QVariant();
    // Decoding stops at the first invalid character instead of skipping it, so damaged data yields
    // no image.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QVariant();
    QImage image;
    if (!image.loadFromData(*decoded))
        return QVariant();
    return image;
}

} // namespace brevlon
