#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brevlon {

// Text of a file whose character set is not declared. The order of trust:
// a byte-order mark, then valid UTF-8, then the detector's guess (it gives a
// name but no measure of certainty, so it comes after the checks that are
// certain), then Windows-1252, which decodes any byte.
class TextCharset {
  public:
    struct Decoded {
        QString text;        // without the byte-order mark
        QString encoding;    // "utf-8", "utf-8-sig", "utf-16", "windows-1252", ...
        double confidence{}; // 1.0 for a mark or valid UTF-8, lower for guesses
    };

    static Decoded decode(const QByteArray& bytes);
    // The encoding decode() would choose, from a sample of the file's start.
    static Decoded detect(const QByteArray& sample);

    // Null when the name is unknown here or the bytes are not valid in it.
    static std::optional<QString> decode_as(const QByteArray& bytes, const QString& encoding);
    // As decode_as, but bytes not valid in the encoding become replacement
    // characters; null only when the name is unknown here.
    static std::optional<QString> decode_replacing(const QByteArray& bytes, const QString& encoding);
    static QString decode_windows_1252(const QByteArray& bytes);
    static bool is_valid_utf8(const QByteArray& bytes);
    // The detector's name for the bytes, lower-cased; empty when it has none.
    static QString detector_guess(const QByteArray& bytes);
    // "ascii" -> "utf-8", "latin1" -> "iso-8859-1", "cp1252" -> "windows-1252".
    static QString normalise_name(const QString& name);

  private:
    static Decoded choose(const QByteArray& bytes, bool sample);
};

} // namespace brevlon
