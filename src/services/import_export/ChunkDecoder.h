#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <memory>

namespace brevlon {

// Decodes a file piece by piece in one of the character sets TextCharset
// names. A character whose bytes are split between two pieces comes out
// whole with the second piece; a byte-order mark at the start is dropped.
class ChunkDecoder {
  public:
    // Invalid when the name is unknown here.
    explicit ChunkDecoder(const QString& encoding);

    bool is_valid() const { return kind_ != Kind::UNKNOWN; }
    // Appends the text of the next bytes to out. Bytes not valid in the
    // character set become replacement characters and set has_error().
    void decode(QByteArrayView bytes, QString& out);
    bool has_error() const;

  private:
    void append(QByteArrayView bytes, QString& out);

    enum class Kind { UNKNOWN, LATIN_1, WINDOWS_1252, UTF_16, QT };

    Kind kind_ = Kind::UNKNOWN;
    QByteArray pending_; // a UTF-16 mark may need two pieces
    std::unique_ptr<QStringDecoder> decoder_;
};

} // namespace brevlon
