#pragma once

#include "services/import_export/ExportEncoding.h"
#include "services/import_export/ExportField.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace brevlon {

class Statement;

// Appends export rows to a byte buffer: cells in field order, quoted only
// when they hold the delimiter, a quote or a line break, rows ended by CR LF,
// names and tags that a spreadsheet would run as a formula kept as text. A
// UTF-8 export copies the stored bytes as they are; the other character sets
// go through the checked encoder.
class ExportRowWriter {
  public:
    ExportRowWriter(QList<ExportField> fields, QChar delimiter, ExportEncoding encoding);

    // A row of SubscriberExportQuery::ROW_COLUMNS. Returns the first
    // character the character set lacks; the buffer then ends inside the row.
    std::optional<QChar> append(const Statement& row, QByteArray& out) const;
    // Cells already made (the header, a segment's members).
    std::optional<QChar> append(const QStringList& cells, QByteArray& out) const;

  private:
    void append_cell(QByteArrayView bytes, bool guard_formula, QByteArray& out) const;

    QList<ExportField> fields_;
    QChar delimiter_;
    ExportEncoding encoding_;
    bool raw_utf8_;
};

} // namespace brevlon
