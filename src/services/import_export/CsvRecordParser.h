#pragma once

#include "services/import_export/CsvTable.h"

#include <QStringView>

namespace brevlon {

// Cuts text into CSV records, one at a time, as RFC 4180 reads them: quoted
// delimiters, line breaks and doubled quotes; blank lines skipped. The text
// may be a piece of a larger file: a record that runs past the piece's end
// is left for the caller to retry with more text.
class CsvRecordParser {
  public:
    enum class Step { RECORD, NEED_MORE, END, FAILED };

    explicit CsvRecordParser(const CsvDialect& dialect) : dialect_(dialect) {}

    // Reads the record starting at text[pos]. RECORD: the record is in
    // record (its cells reuse the list's strings) and pos is past it.
    // NEED_MORE: the text ends inside the record (only when more_follows);
    // pos is at its start, blank lines before it consumed. END: nothing but
    // blank lines was left. FAILED: error() and error_line() say why.
    Step next(QStringView text, qsizetype& pos, bool more_follows, CsvRecord& record);

    // The line on which the next record starts (1-based).
    int line() const { return line_; }
    const QString& error() const { return error_; }
    int error_line() const { return error_line_; }

  private:
    CsvDialect dialect_;
    int line_ = 1;
    QString error_;
    int error_line_ = 0;
};

} // namespace brevlon
