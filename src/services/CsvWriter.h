#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace brevlon {

// Builds comma-separated text: a field is enclosed in double quotes only when
// it holds a comma, a quote or a line break (quotes inside doubled); rows end
// with CR LF; UTF-8 output. Every cell that a spreadsheet would run as a
// formula (leading =, +, -, @, tab or CR) gets a leading apostrophe so that it
// shows as text.
class CsvWriter {
  public:
    void add_row(const QStringList& cells);
    const QByteArray& data() const { return data_; }

    static QString field(const QString& cell);
    // Minimal quoting for any delimiter, without the formula guard.
    static QString quoted(const QString& cell, QChar delimiter);
    static QString neutralise_formula(const QString& cell);
    // True for the first characters that make a cell a formula.
    static bool starts_formula(char16_t first);

  private:
    QByteArray data_;
};

} // namespace brevlon
