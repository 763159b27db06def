/*
 * Reads the release notes and converts them to HTML in one pass over the lines. The only state
 * carried between lines is whether a list is open, and any line that is not an item closes it.
 */
#include "ui/help/ReleaseNotes.h"

#include "utils/Logger.h"

#include <QFile>
#include <QRegularExpression>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.help.whats_new"));

namespace {

QString bold(const QString& escaped, bool first_only) {
    static const QRegularExpression pair(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    // For a list item only the first pair changes: "**A** and **B**" becomes "<b>A</b> and **B**".
    // It is pieced together by hand because replace() would change every match.
    if (!first_only)
        return QString(escaped).replace(pair, QStringLiteral("<b>\\1</b>"));
    const QRegularExpressionMatch match = pair.match(escaped);
    if (!match.hasMatch())
        return escaped;
    return escaped.left(match.capturedStart()) + QStringLiteral("<b>") + match.captured(1) + QStringLiteral("</b>") +
           escaped.mid(match.capturedEnd());
}

} // namespace

QString ReleaseNotes::read(const QString& path) {
    QFile file(path);
    // A missing file returns empty text without a log entry; only a failed open is logged.
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        logger.warning(QStringLiteral("Failed to read whats-new.md: %1").arg(file.errorString()));
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QString ReleaseNotes::to_html(const QString& markdown) {
    QString html;
    bool in_list = false;
    const auto close_list = [&] {
        if (in_list)
            html += QStringLiteral("</ul>");
        in_list = false;
    };
    for (const QString& raw : markdown.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Escaping leaves "#", "-" and spaces alone, so the prefixes tested on the raw line have
        // the same length here and can be cut off by position.
        const QString text = line.toHtmlEscaped();
        if (line.startsWith(QLatin1String("## "))) {
            close_list();
            html += QStringLiteral("<h2>%1</h2>").arg(text.mid(3));
        } else if (line.startsWith(QLatin1String("# "))) {
            close_list();
            html += QStringLiteral("<h1>%1</h1>").arg(text.mid(2));
        } else if (line.startsWith(QLatin1String("- "))) {
            if (!in_list)
                html += QStringLiteral("<ul>");
            in_list = true;
            html += QStringLiteral("<li>%1</li>").arg(bold(text.mid(2), true));
        } else if (line.isEmpty()) {
            close_list();
            // Each blank line adds a break, so empty input gives a single "<br>".
            html += QStringLiteral("<br>");
        } else {
            close_list();
            html += QStringLiteral("<p>%1</p>").arg(bold(text, false));
        }
    }
    // Closes a list that runs to the last line.
    close_list();
    return html;
}

} // namespace brevlon
