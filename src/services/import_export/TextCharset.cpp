/*
 * Turns bytes of an unknown or a named encoding into text. decode() and detect() share choose(),
 * which returns at the first test that succeeds, so the order of its tests decides the result.
 * decode_as() and decode_replacing() take an encoding name instead and first fold its spellings
 * with normalise_name(); the former refuses invalid bytes, the latter falls back to a lenient
 * decoder. No state is kept between calls.
 */
#include "services/import_export/TextCharset.h"

#include <QStringDecoder>

#include <uchardet/uchardet.h>

namespace brevlon {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five unassigned
// bytes keep their C1 code points so that no byte is lost.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool starts_with(const QByteArray& bytes, const char* mark, int size) {
    // The size test comes first so that memcmp never reads past the end of a short input.
    return bytes.size() >= size && memcmp(bytes.constData(), mark, size) == 0;
}

std::optional<QString> decode_strict(const QByteArray& bytes, QStringConverter::Encoding encoding) {
    // Stateless makes an incomplete sequence at the end count as an error instead of being held
    // back for a further call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    // decode() returns a proxy that converts only when it becomes a QString, so the result must be
    // stored before hasError() is asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool has_c1_control(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            return true;
    }
    return false;
}

} // namespace

QString TextCharset::decode_windows_1252(const QByteArray& bytes) {
    // Each byte yields exactly one UTF-16 unit, so the length is known beforehand and the loop
    // fills every position left uninitialised here.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte such as 0x92 could be negative and
        // miss the range test. As 0x92 it reads entry 18 of the table, 0x2019.
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar(b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : char16_t(b));
    }
    return out;
}

bool TextCharset::is_valid_utf8(const QByteArray& bytes) {
    return decode_strict(bytes, QStringConverter::Utf8).has_value();
}

// ASCII is folded into UTF-8 because it is a subset of it. A name not listed here comes back
// trimmed and lower-cased, and an empty one stays empty.
QString TextCharset::normalise_name(const QString& name) {
    const QString lower = name.trimmed().toLower();
    if (lower == QLatin1String("ascii") || lower == QLatin1String("us-ascii") || lower == QLatin1String("utf-8") ||
        lower == QLatin1String("utf8"))
        return QStringLiteral("utf-8");
    if (lower == QLatin1String("iso-8859-1") || lower == QLatin1String("latin-1") || lower == QLatin1String("latin1"))
        return QStringLiteral("iso-8859-1");
    if (lower == QLatin1String("windows-1252") || lower == QLatin1String("cp1252"))
        return QStringLiteral("windows-1252");
    return lower;
}

QString TextCharset::detector_guess(const QByteArray& bytes) {
    uchardet_t detector = uchardet_new();
    QString name;
    // A return of 0 means the data was accepted. The result is asked for only after
    // uchardet_data_end(), and is copied into a QString before the detector that owns the
    // characters is deleted.
    if (uchardet_handle_data(detector, bytes.constData(), static_cast<size_t>(bytes.size())) == 0) {
        uchardet_data_end(detector);
        name = QString::fromLatin1(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
    return normalise_name(name);
}

std::optional<QString> TextCharset::decode_as(const QByteArray& bytes, const QString& encoding) {
    const QString name = normalise_name(encoding);
    if (name == QLatin1String("utf-8"))
        return decode_strict(bytes, QStringConverter::Utf8);
    if (name == QLatin1String("utf-8-sig"))
        return decode_strict(starts_with(bytes, "\xEF\xBB\xBF", 3) ? bytes.mid(3) : bytes, QStringConverter::Utf8);
    if (name == QLatin1String("utf-16")) {
        if (starts_with(bytes, "\xFE\xFF", 2))
            return decode_strict(bytes.mid(2), QStringConverter::Utf16BE);
        // Without a mark the bytes are read as little-endian.
        return decode_strict(starts_with(bytes, "\xFF\xFE", 2) ? bytes.mid(2) : bytes, QStringConverter::Utf16LE);
    }
    if (name == QLatin1String("utf-16le"))
        return decode_strict(bytes, QStringConverter::Utf16LE);
    if (name == QLatin1String("utf-16be"))
        return decode_strict(bytes, QStringConverter::Utf16BE);
    if (name == QLatin1String("iso-8859-1"))
        return QString::fromLatin1(bytes);
    // Latin-9 and the Western Windows page share every letter a list of
    // names needs; the Windows page decodes all bytes.
    if (name == QLatin1String("windows-1252") || name == QLatin1String("iso-8859-15"))
        return decode_windows_1252(bytes);
    // Other names are left to Qt, whose decoder is invalid when it does not know the name.
    QStringDecoder decoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> TextCharset::decode_replacing(const QByteArray& bytes, const QString& encoding) {
    const QString name = normalise_name(encoding);
    if (name == QLatin1String("utf-8"))
        return QString::fromUtf8(bytes);
    if (name == QLatin1String("utf-8-sig"))
        return QString::fromUtf8(starts_with(bytes, "\xEF\xBB\xBF", 3) ? bytes.mid(3) : bytes);
    if (name == QLatin1String("utf-16")) {
        if (starts_with(bytes, "\xFE\xFF", 2))
            return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
        return QStringDecoder(QStringConverter::Utf16LE)
            .decode(starts_with(bytes, "\xFF\xFE", 2) ? bytes.mid(2) : bytes);
    }
    // Tries the strict path first, which also serves the encodings that accept any byte. A null
    // here means either an unknown name or invalid bytes; the decoder below tells the two apart.
    if (std::optional<QString> strict = decode_as(bytes, name))
        return strict;
    QStringDecoder decoder(name.toLatin1().constData());
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder.decode(bytes));
}

TextCharset::Decoded TextCharset::choose(const QByteArray& bytes, bool sample) {
    if (starts_with(bytes, "\xEF\xBB\xBF", 3)) {
        const QByteArray body = bytes.mid(3);
        // A mark followed by bytes that are not UTF-8 still decodes; the
        // broken sequences become replacement characters.
        return {QString::fromUtf8(body), QStringLiteral("utf-8-sig"), 1.0};
    }
    if (starts_with(bytes, "\xFF\xFE", 2))
        return {QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2)), QStringLiteral("utf-16"), 1.0};
    if (starts_with(bytes, "\xFE\xFF", 2))
        return {QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2)), QStringLiteral("utf-16"), 1.0};

    // A sample may end inside a multi-byte sequence: only a fault before the
    // last three bytes counts.
    QByteArray checked = bytes;
    // Walks back over at most three bytes to find the lead byte of the last sequence and cuts
    // there. A sample ending in 0x61 0xE2 0x82 loses the last two bytes and passes as UTF-8. A
    // complete final sequence of two or three bytes is cut too, so the sample's text may lack its
    // last character. An ASCII byte ends the search without a cut, as do three continuation bytes
    // in a row.
    if (sample && checked.size() > 3) {
        int cut = checked.size();
        for (int i = checked.size() - 1; i >= checked.size() - 3; --i) {
            const auto b = static_cast<unsigned char>(checked[i]);
            if (b >= 0xC0) {
                cut = i;
                break;
            }
            if (b < 0x80)
                break;
        }
        checked.truncate(cut);
    }
    if (std::optional<QString> text = decode_strict(checked, QStringConverter::Utf8))
        return {*text, QStringLiteral("utf-8"), 1.0};

    const QString guess = detector_guess(bytes);
    // The strict check above has already refused UTF-8, so a guess of that name is of no use and
    // falls through to Windows-1252.
    if (!guess.isEmpty() && guess != QLatin1String("utf-8")) {
        if (std::optional<QString> text = decode_as(bytes, guess)) {
            // The detector names Latin-1 (or another ISO page) for text whose
            // 0x80-0x9F bytes are Windows punctuation; those bytes are never
            // control characters in a list.
            if (has_c1_control(*text))
                return {decode_windows_1252(bytes), QStringLiteral("windows-1252"), 0.6};
            return {*text, guess, 0.6};
        }
    }
    // Reached when there is no usable guess or the bytes are not valid in the guessed encoding.
    return {decode_windows_1252(bytes), QStringLiteral("windows-1252"), 0.3};
}

TextCharset::Decoded TextCharset::decode(const QByteArray& bytes) {
    return choose(bytes, false);
}

TextCharset::Decoded TextCharset::detect(const QByteArray& sample) {
    // The sample flag affects only the UTF-8 check; marks and the detector see the same bytes
    // either way.
    return choose(sample, true);
}

} // namespace brevlon
