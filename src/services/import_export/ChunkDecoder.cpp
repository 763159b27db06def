/*
 * Turns the bytes of a file into text piece by piece, in a way the constructor chooses from the
 * encoding's name. Single-byte sets need no memory between pieces; the others go through a
 * QStringDecoder, which keeps the start of a split character for the next call. For "utf-16" that
 * decoder is made in decode(), once two bytes are there. Use one instance per file and pass the
 * pieces in order.
 */
#include "services/import_export/ChunkDecoder.h"

#include "services/import_export/TextCharset.h"

namespace brevlon {

ChunkDecoder::ChunkDecoder(const QString& encoding) {
    const QString name = TextCharset::normalise_name(encoding);
    if (name == QLatin1String("iso-8859-1")) {
        kind_ = Kind::LATIN_1;
    } else if (name == QLatin1String("windows-1252") || name == QLatin1String("iso-8859-15")) {
        // As TextCharset reads them: every byte decodes.
        kind_ = Kind::WINDOWS_1252;
    } else if (name == QLatin1String("utf-16")) {
        kind_ = Kind::UTF_16; // the mark chooses the byte order
    } else {
        if (name == QLatin1String("utf-8") || name == QLatin1String("utf-8-sig"))
            decoder_ = std::make_unique<QStringDecoder>(QStringConverter::Utf8);
        else if (name == QLatin1String("utf-16le"))
            decoder_ = std::make_unique<QStringDecoder>(QStringConverter::Utf16LE);
        else if (name == QLatin1String("utf-16be"))
            decoder_ = std::make_unique<QStringDecoder>(QStringConverter::Utf16BE);
        else
            decoder_ = std::make_unique<QStringDecoder>(name.toLatin1().constData());
        // A name Qt can't decode leaves kind_ at UNKNOWN, and decode() then adds nothing.
        if (decoder_->isValid())
            kind_ = Kind::QT;
        else
            decoder_.reset();
    }
}

// The single-byte sets have no decoder and so report no error.
bool ChunkDecoder::has_error() const {
    return decoder_ && decoder_->hasError();
}

void ChunkDecoder::decode(QByteArrayView bytes, QString& out) {
    switch (kind_) {
    case Kind::UNKNOWN:
        return;
    case Kind::LATIN_1:
        out += QLatin1StringView(bytes.data(), bytes.size());
        return;
    case Kind::WINDOWS_1252:
        out += TextCharset::decode_windows_1252(QByteArray::fromRawData(bytes.data(), bytes.size()));
        return;
    case Kind::UTF_16:
        if (!decoder_) {
            pending_ += bytes.toByteArray();
            if (pending_.size() < 2)
                return;
            // FE FF means big-endian; anything else, a missing mark included, is read as
            // little-endian.
            const bool big_endian = pending_.startsWith("\xFE\xFF");
            decoder_ =
                std::make_unique<QStringDecoder>(big_endian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
            // The held bytes, mark included, become the new decoder's first input.
            const QByteArray first = std::exchange(pending_, QByteArray());
            append(first, out);
            return;
        }
        append(bytes, out);
        return;
    case Kind::QT:
        append(bytes, out);
        return;
    }
}

// Straight into the text's own storage: a temporary string of each piece
// would be a fresh allocation of megabytes, then copied.
void ChunkDecoder::append(QByteArrayView bytes, QString& out) {
    const qsizetype before = out.size();
    // requiredSpace() is an upper bound, so the text is grown to it and then cut back to what was
    // written.
    out.resize(before + decoder_->requiredSpace(bytes.size()));
    QChar* end = decoder_->appendToBuffer(out.data() + before, bytes);
    out.resize(end - out.constData());
}

} // namespace brevlon
