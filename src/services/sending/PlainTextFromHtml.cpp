/*
 * Derives a plain text body from HTML in successive pattern passes over one string. Hidden parts
 * go first, links gain their target, block tags become line breaks, and the tags left over are
 * removed. The order matters: source line breaks must be gone before tags add real ones, and
 * entities are decoded after tag removal so that an escaped &lt; is not taken for the start of a
 * tag.
 */
#include "services/sending/PlainTextFromHtml.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace brevlon {

namespace {

// Works in a single pass, so its own output is not decoded again: &amp;lt; gives &lt; and not a
// bare bracket. Unknown names stay as written.
QString decode_entities(const QString& text) {
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    QString out;
    qsizetype at = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // The pattern guarantees a character after the #. For #x41 the part after the x is
            // read as hexadecimal, giving 65, the same code as #65.
            const uint code = name.at(1).toLower() == u'x' ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogates, values above the Unicode range and numbers too large for uint
            // leave the reference as it was.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            static const QHash<QString, QString> named{
                {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
                {QStringLiteral("copy"), QStringLiteral("©")},  {QStringLiteral("mdash"), QStringLiteral("—")},
                {QStringLiteral("ndash"), QStringLiteral("–")}, {QStringLiteral("hellip"), QStringLiteral("…")}};
            replacement = named.value(name.toLower(), replacement);
        }
        out += replacement;
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace

QString PlainTextFromHtml::convert(const QString& html) {
    QString text = html;
    // The back reference makes an element end at its own closing tag, and the word boundary keeps
    // header from matching as head.
    static const QRegularExpression hidden(
        QStringLiteral("<(head|style|script|title)\\b[^>]*>.*?</\\1\\s*>|<!--.*?-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    text.remove(hidden);
    // Source line breaks are layout, not text.
    static const QRegularExpression source_space(QStringLiteral("\\s+"));
    text.replace(source_space, QStringLiteral(" "));
    // Only a quoted href matches. A link without quotes is left to the general tag removal, which
    // keeps its label and loses the target.
    static const QRegularExpression link(QStringLiteral("<a\\b[^>]*?href\\s*=\\s*([\"'])(.*?)\\1[^>]*>(.*?)</a\\s*>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    QString linked;
    qsizetype at = 0;
    auto it = link.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        linked += QStringView(text).mid(at, m.capturedStart() - at);
        const QString label = m.captured(3);
        const QString target = m.captured(2).trimmed();
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        QString shown = label;
        shown.remove(tag);
        // A label "Join" with target "/join" gives "Join (/join)", while an image-only link or a
        // label equal to its target gives the target alone. The label keeps its tags for the
        // passes below, and the target goes in undecoded because the whole text is decoded once
        // later.
        linked += shown.trimmed().isEmpty() || shown.trimmed() == decode_entities(target)
                      ? target
                      : label + QStringLiteral(" (") + target + QLatin1Char(')');
        at = m.capturedEnd();
    }
    linked += QStringView(text).mid(at);
    text = linked;

    static const QRegularExpression line_break(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    text.replace(line_break, QStringLiteral("\n"));
    static const QRegularExpression block_end(
        QStringLiteral("</?(p|div|h[1-6]|ul|ol|table|tr|blockquote|section|article|header|footer)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    // Opening and closing tags both count, so one paragraph after another yields four line breaks,
    // cut to two at the end.
    text.replace(block_end, QStringLiteral("\n\n"));
    static const QRegularExpression item(QStringLiteral("<li\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    text.replace(item, QStringLiteral("\n- "));
    static const QRegularExpression cell(QStringLiteral("</t[dh]\\s*>"), QRegularExpression::CaseInsensitiveOption);
    // The space keeps neighbouring cells apart, so A and B do not become AB.
    text.replace(cell, QStringLiteral(" "));
    static const QRegularExpression any_tag(QStringLiteral("<[^>]*>"));
    text.remove(any_tag);
    text = decode_entities(text);

    QStringList lines;
    // Trimming each line turns those holding only spaces into empty ones, which the search for
    // three or more line breaks can then collapse.
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << line.simplified();
    QString joined = lines.join(QLatin1Char('\n'));
    static const QRegularExpression blank_lines(QStringLiteral("\n{3,}"));
    joined.replace(blank_lines, QStringLiteral("\n\n"));
    return joined.trimmed();
}

} // namespace brevlon
