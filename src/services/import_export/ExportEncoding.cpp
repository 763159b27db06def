/*
 * Turns text into the bytes of the chosen character set and reports a character that has none.
 * UTF-8 goes through Qt's converter, while the single-byte sets are written one UTF-16 unit at a
 * time, Windows-1252 with a reverse table for units above 0xFF. The byte-order mark is not added
 * by encode(), so a caller has to write preamble() once, ahead of the first text.
 */
#include "services/import_export/ExportEncoding.h"

#include "services/import_export/TextCharset.h"

#include <QHash>

namespace brevlon {

namespace {

// Unicode -> byte for the Windows-1252 characters outside Latin-1.
const QHash<char16_t, char>& windows_1252_high() {
    // Built once, on first use, by decoding bytes 0x80 to 0x9F and reversing the result: position
    // i of the decoded text must belong to byte 0x80 + i.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> map;
        QByteArray bytes(32, '\0');
        for (int i = 0; i < 32; ++i)
            bytes[i] = char(0x80 + i);
        const QString decoded = TextCharset::decode_windows_1252(bytes);
        for (int i = 0; i < 32; ++i)
            map.insert(decoded[i].unicode(), char(0x80 + i));
        return map;
    }();
    return table;
}

} // namespace

QString ExportEncoding::name() const {
    switch (kind_) {
    case UTF_8:
        return QStringLiteral("UTF-8");
    case UTF_8_BOM:
        return QStringLiteral("UTF-8 with BOM");
    case LATIN_1:
        return QStringLiteral("Latin-1 (ISO-8859-1)");
    case WINDOWS_1252:
        return QStringLiteral("Windows-1252");
    }
    return QString();
}

QByteArray ExportEncoding::preamble() const {
    return kind_ == UTF_8_BOM ? QByteArray("\xEF\xBB\xBF") : QByteArray();
}

std::optional<QChar> ExportEncoding::encode(const QString& text, QByteArray& out) const {
    if (kind_ == UTF_8 || kind_ == UTF_8_BOM) {
        out += text.toUtf8();
        return std::nullopt;
    }
    out.reserve(out.size() + text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (kind_ == WINDOWS_1252) {
            if (u >= 0x80 && u < 0xA0) {
                // These code points are not characters of the page: its
                // bytes 0x80-0x9F stand for other characters.
                return c;
            }
            if (u > 0xFF) {
                const auto it = windows_1252_high().constFind(u);
                if (it == windows_1252_high().constEnd())
                    return c;
                out += *it;
                continue;
            }
        } else if (u > 0xFF) {
            return c;
        }
        // Up to 0xFF the unit and its byte are the same number: U+00E9 becomes E9. The euro sign,
        // U+20AC, takes byte 0x80 from the table in Windows-1252 and is refused in Latin-1.
        out += char(u);
    }
    return std::nullopt;
}

} // namespace brevlon
