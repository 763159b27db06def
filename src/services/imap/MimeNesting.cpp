/*
 * Measures multipart nesting with a loop and a stack of open boundaries instead of recursion, so a
 * hostile depth costs no call stack. The top header block supplies the first boundary; after that
 * each line is compared with the open boundaries, and a part's own header block may push another
 * one. The deepest size the stack reaches is the result. One position in the raw bytes moves
 * forward through all of this, handed back and forth between the line loop and the header reader.
 */
#include "services/imap/MimeNesting.h"

#include <QList>
#include <QRegularExpression>

namespace brevlon {

namespace {

struct Line {
    qsizetype start = 0;
    qsizetype end = 0; // without the line break
    qsizetype next = 0;
};

// For "ab\r\n" at position 0 the newline is at 3, so next is 4 and end drops to 2 to leave out the
// carriage return. A last line without a newline gets next equal to the size, which ends the
// callers' loops.
Line line_at(const QByteArray& raw, qsizetype pos) {
    qsizetype nl = raw.indexOf('\n', pos);
    Line line;
    line.start = pos;
    line.next = nl < 0 ? raw.size() : nl + 1;
    line.end = nl < 0 ? raw.size() : nl;
    if (line.end > line.start && raw[line.end - 1] == '\r')
        --line.end;
    return line;
}

// Reads a header block from pos; returns the boundary of a multipart
// content type (empty otherwise) and moves pos past the blank line.
QByteArray multipart_boundary(const QByteArray& raw, qsizetype& pos) {
    QByteArray content_type;
    bool in_content_type = false;
    while (pos < raw.size()) {
        const Line line = line_at(raw, pos);
        pos = line.next;
        if (line.end == line.start)
            break;
        const QByteArray text = raw.mid(line.start, line.end - line.start);
        // Leading white space marks a folded header line. It belongs to the header above it, so it
        // is kept only while that header is Content-Type; the boundary parameter often stands on
        // such a line.
        if (text.front() == ' ' || text.front() == '\t') {
            if (in_content_type)
                content_type += text;
            continue;
        }
        in_content_type = text.toLower().startsWith("content-type:");
        // 13 is the length of "content-type:". If the header occurs twice, the later one replaces
        // the earlier.
        if (in_content_type)
            content_type = text.mid(13);
    }
    static const QRegularExpression multipart(QStringLiteral("^\\s*multipart/"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression boundary(QStringLiteral("boundary\\s*=\\s*(?:\"([^\"]*)\"|([^;\\s]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString type = QString::fromLatin1(content_type);
    if (!multipart.match(type).hasMatch())
        return QByteArray();
    const QRegularExpressionMatch m = boundary.match(type);
    if (!m.hasMatch())
        return QByteArray();
    // Group 1 holds a quoted value, group 2 a bare one; the bare form stops at a semicolon or
    // white space.
    return (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLatin1();
}

} // namespace

int MimeNesting::depth(const QByteArray& raw, int limit) {
    QList<QByteArray> open;
    qsizetype pos = 0;
    const QByteArray first = multipart_boundary(raw, pos);
    if (first.isEmpty())
        return 1;
    open << first;
    // A multipart whose parts are all simple also counts as 1, the same as a single-part message.
    int deepest = 1;
    while (pos < raw.size()) {
        const Line line = line_at(raw, pos);
        pos = line.next;
        // A delimiter needs two dashes and at least one more character; other lines are skipped
        // without copying them.
        if (line.end - line.start < 3 || raw[line.start] != '-' || raw[line.start + 1] != '-')
            continue;
        QByteArray text = raw.mid(line.start + 2, line.end - line.start - 2);
        while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
            text.chop(1);
        // Innermost boundary first, then outwards, because a delimiter of an outer level may
        // arrive while inner ones were never closed.
        for (qsizetype level = open.size() - 1; level >= 0; --level) {
            const QByteArray& b = open[level];
            // The closing delimiter ends this level and everything inside it: with A, B and C
            // open, "--B--" leaves only A.
            if (text == b + "--") {
                open.resize(level);
                break;
            }
            if (text == b) {
                // A new part of this level: deeper levels opened in the
                // previous part are over, whether they were closed or not.
                open.resize(level + 1);
                // The part's headers are read here and pos moves past them. With A open, a part
                // that declares boundary B makes the stack A, B and the depth 2; under a limit of
                // 1 the scan stops there and returns 2.
                const QByteArray inner = multipart_boundary(raw, pos);
                if (!inner.isEmpty()) {
                    open << inner;
                    deepest = std::max(deepest, int(open.size()));
                    if (deepest > limit)
                        return limit + 1;
                }
                break;
            }
        }
        // Once the outermost multipart is closed, whatever follows is outside the structure and
        // cannot add depth.
        if (open.isEmpty())
            break;
    }
    return deepest;
}

} // namespace brevlon
