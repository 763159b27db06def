/*
 * Renders mail HTML in a QTextBrowser and decides itself what a click or an image request does.
 * show_email passes the HTML through displayable, which strips what this renderer shows badly, and
 * the document then asks loadResource for its images. Clicks arrive through anchorClicked and end
 * in follow_link.
 */
#include "ui/common/HtmlPreviewBrowser.h"

#include <QDesktopServices>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

namespace brevlon {

HtmlPreviewBrowser::HtmlPreviewBrowser(QWidget* parent) : QTextBrowser(parent) {
    // The preview never navigates away from the mail it shows.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlPreviewBrowser::follow_link);
}

void HtmlPreviewBrowser::follow_link(const QUrl& link) {
    // A link that fits neither branch, such as a file: URL or a relative path, does nothing.
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(link);
    else if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
        scrollToAnchor(link.fragment());
}

QVariant HtmlPreviewBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource || name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return QVariant();
    const QString text = name.toString(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // The part before the first comma must end in the base64 marker, as in
    // "data:image/png;base64,". Data URIs in plain percent-encoding are turned down.
    if (comma < 0 || !text.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QVariant();
    // Strict decoding: an illegal character fails the whole image instead of being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QVariant();
    QImage image;
    if (!image.loadFromData(*decoded))
        return QVariant();
    return image;
}

QString HtmlPreviewBrowser::displayable(const QString& html) {
    static const QRegularExpression start(
        QStringLiteral("background(-image)?\\s*:\\s*(repeating-)?(linear|radial)-gradient\\("),
        QRegularExpression::CaseInsensitiveOption);
    // The hidden pre-header is for mail clients' inbox lists; this renderer would show it.
    static const QRegularExpression preheader(QStringLiteral("<div class=\"preheader\"[^>]*>.*?</div>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QString out = html;
    out.remove(preheader);
    qsizetype from = 0;
    // Each pass cuts one declaration and searches again from the same position, because the text
    // behind it has moved up. A match ends just past the opening parenthesis, hence the starting
    // depth of 1: for "linear-gradient(rgba(0,0,0,1), #fff);" the depth goes 1, 2, 1, 0 and the
    // cut takes the semicolon too.
    for (QRegularExpressionMatch match = start.match(out, from); match.hasMatch(); match = start.match(out, from)) {
        // The gradient's arguments may hold parentheses of their own (rgba(...)).
        qsizetype end = match.capturedEnd();
        for (int depth = 1; end < out.size() && depth > 0; ++end) {
            if (out.at(end) == QLatin1Char('('))
                ++depth;
            else if (out.at(end) == QLatin1Char(')'))
                --depth;
        }
        while (end < out.size() && out.at(end).isSpace())
            ++end;
        if (end < out.size() && out.at(end) == QLatin1Char(';'))
            ++end;
        out.remove(match.capturedStart(), end - match.capturedStart());
        from = match.capturedStart();
    }
    return out;
}

} // namespace brevlon
