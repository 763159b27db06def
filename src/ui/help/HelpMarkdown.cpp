/*
 * Turns the help topics' Markdown into HTML in two layers. A pass over the lines picks the block
 * kind (fence, heading, table, list, paragraph), and each block's text, apart from fenced code,
 * then goes through the inline step for code spans, emphasis and links. Plain lines gather in a
 * paragraph buffer that has to be written out before another block starts, or the output would
 * lose its order. The full page is that result set inside a fixed style sheet.
 */
#include "ui/help/HelpMarkdown.h"

#include <QRegularExpression>
#include <QStringList>

namespace brevlon {

namespace {

// Links only to the web, mail or another topic: no script or file targets.
bool safe_target(const QString& target) {
    // A colon is missing from the topic pattern, so a target with a scheme can pass only through
    // the web pattern.
    static const QRegularExpression web(QStringLiteral("\\A(https?://|mailto:)[^\\s\"]+\\z"));
    static const QRegularExpression topic(QStringLiteral("\\A[A-Za-z0-9_#./-]+\\z"));
    return web.match(target).hasMatch() || (topic.match(target).hasMatch() && !target.contains(QLatin1String("..")));
}

QString emphasis(const QString& escaped) {
    // Bold has to run before italic: on "**a**" the italic pattern would match first and give
    // "<em>*a</em>*".
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    static const QRegularExpression italic(QStringLiteral("\\*(.+?)\\*"));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]+)\\]\\(([^)\\s]+)\\)"));
    QString text = QString(escaped).replace(bold, QStringLiteral("<strong>\\1</strong>"));
    text.replace(italic, QStringLiteral("<em>\\1</em>"));
    QString linked;
    qsizetype from = 0;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between the previous link and this one; a refused target keeps its label
        // as plain text.
        linked += text.mid(from, match.capturedStart() - from);
        // The target was escaped with the rest: "&amp;" in a query string is right in HTML.
        linked += safe_target(match.captured(2))
                      ? QStringLiteral("<a href=\"%1\">%2</a>").arg(match.captured(2), match.captured(1))
                      : match.captured(1);
        from = match.capturedEnd();
    }
    return linked + text.mid(from);
}

QStringList cells(const QString& line) {
    // The outer pipes yield empty first and last parts, which are dropped, while empty cells
    // inside stay so that columns line up: "| a | | b |" gives "a", "" and "b".
    QStringList parts = line.trimmed().split(QLatin1Char('|'));
    if (!parts.isEmpty() && parts.first().trimmed().isEmpty())
        parts.removeFirst();
    if (!parts.isEmpty() && parts.last().trimmed().isEmpty())
        parts.removeLast();
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

} // namespace

QString HelpMarkdown::inline_html(const QString& text) {
    // Code spans first: their text is escaped and never styled.
    const QStringList pieces = text.split(QLatin1Char('`'));
    QString html;
    // Odd pieces lie between backticks, but an odd last piece has no closing one and gets its
    // backtick back. "a `b` c `d" splits into four: piece 1 becomes code, piece 3 is written as
    // "`d".
    for (int i = 0; i < pieces.size(); ++i) {
        const bool code = i % 2 == 1 && i < pieces.size() - 1;
        if (code)
            html += QStringLiteral("<code>%1</code>").arg(pieces[i].toHtmlEscaped());
        else
            html += emphasis((i % 2 == 1 ? QStringLiteral("`") : QString()) + pieces[i].toHtmlEscaped());
    }
    return html;
}

QString HelpMarkdown::to_html(const QString& markdown) {
    static const QRegularExpression heading(QStringLiteral("\\A(#{1,6})\\s+(.*)\\z"));
    static const QRegularExpression item(QStringLiteral("\\A\\s*-\\s+(.*)\\z"));
    static const QRegularExpression fence(QStringLiteral("\\A```\\s*([A-Za-z0-9_+-]*)\\s*\\z"));
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QString html;
    QStringList paragraph;
    // Joins the gathered lines with spaces into one paragraph; does nothing when none are waiting,
    // so each block can call it first.
    const auto flush = [&] {
        if (!paragraph.isEmpty())
            html += QStringLiteral("<p>%1</p>\n").arg(inline_html(paragraph.join(QLatin1Char(' '))));
        paragraph.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        if (const QRegularExpressionMatch open = fence.match(line.trimmed()); open.hasMatch()) {
            flush();
            QStringList code;
            // Skips the opening fence and takes lines untrimmed, keeping their indentation. The
            // outer loop's step then passes the closing fence; without one, the code runs to the
            // end of the text.
            for (++i; i < lines.size() && lines[i].trimmed() != QLatin1String("```"); ++i)
                code << lines[i];
            html += QStringLiteral("<pre><code class=\"%1\">%2</code></pre>\n")
                        .arg(open.captured(1), code.join(QLatin1Char('\n')).toHtmlEscaped());
        } else if (const QRegularExpressionMatch h = heading.match(line); h.hasMatch()) {
            flush();
            const int level = static_cast<int>(h.captured(1).size());
            // The level goes in first and fills both %1 places; the heading text comes last, so a
            // "%1" within it is not replaced.
            html += QStringLiteral("<h%1>%2</h%1>\n").arg(level).arg(inline_html(h.captured(2).trimmed()));
        } else if (line.trimmed().startsWith(QLatin1Char('|'))) {
            flush();
            html += QStringLiteral("<table>\n");
            bool header = true;
            for (; i < lines.size() && lines[i].trimmed().startsWith(QLatin1Char('|')); ++i) {
                // A row containing "---" counts as the separator and is not written.
                if (lines[i].contains(QLatin1String("---")))
                    continue;
                const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
                html += QStringLiteral("<tr>");
                for (const QString& cell : cells(lines[i]))
                    html += QStringLiteral("<%1>%2</%1>").arg(tag, inline_html(cell));
                html += QStringLiteral("</tr>\n");
                header = false;
            }
            // The inner loop stopped on the first line after the table; stepping back lets the
            // outer loop's increment land on it instead of skipping it. The list branch does the
            // same.
            --i;
            html += QStringLiteral("</table>\n");
        } else if (item.match(line).hasMatch()) {
            flush();
            html += QStringLiteral("<ul>\n");
            for (; i < lines.size(); ++i) {
                const QRegularExpressionMatch entry = item.match(lines[i]);
                if (!entry.hasMatch())
                    break;
                html += QStringLiteral("<li>%1</li>\n").arg(inline_html(entry.captured(1)));
            }
            --i;
            html += QStringLiteral("</ul>\n");
        } else if (line.trimmed().isEmpty()) {
            flush();
        } else {
            paragraph << line.trimmed();
        }
    }
    // Writes a last paragraph that no blank line or other block has ended.
    flush();
    return html;
}

QString HelpMarkdown::page(const QString& markdown) {
    // The style text must not contain a percent sign followed by a digit, since arg() would take
    // it for a place to fill.
    return QStringLiteral("<html><head><style>"
                          "body { font-family: sans-serif; line-height: 1.6; padding: 10px; color: #2c3e50; "
                          "background-color: #ffffff; }"
                          "h1 { color: #333; border-bottom: 1px solid #eee; } h2 { color: #444; } h3 { color: #555; }"
                          "code { background-color: #f4f4f4; } pre { background-color: #f4f4f4; padding: 15px; }"
                          "table { border-collapse: collapse; } th, td { border: 1px solid #ddd; padding: 4px; }"
                          "th { background-color: #f5f5f5; font-weight: bold; }"
                          "a { color: #0066cc; text-decoration: none; }"
                          "</style></head><body>%1</body></html>")
        .arg(to_html(markdown));
}

} // namespace brevlon
