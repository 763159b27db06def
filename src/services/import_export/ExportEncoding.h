#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brevlon {

// The character sets an export can be written in. Encoding checks every
// character: Qt's own encoders write "?" for what a set lacks, which would
// silently change addresses and names.
class ExportEncoding {
  public:
    enum Kind { UTF_8, UTF_8_BOM, LATIN_1, WINDOWS_1252 };

    explicit ExportEncoding(Kind kind = UTF_8) : kind_(kind) {}
    Kind kind() const { return kind_; }
    QString name() const;
    // What starts the file: the byte-order mark for UTF_8_BOM.
    QByteArray preamble() const;
    // Appends the text to out; returns the first character the set lacks
    // (out then holds the text before it).
    std::optional<QChar> encode(const QString& text, QByteArray& out) const;

  private:
    Kind kind_;
};

} // namespace brevlon
