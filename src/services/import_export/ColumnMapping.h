#pragma once

#include "services/import_export/SubscriberField.h"

#include <QMetaType>
#include <QStringList>

#include <optional>
#include <vector>

namespace brevlon {

// Which field each CSV column is imported as, keyed by the column's position
// so that two columns with the same (or no) header never merge. Holds only
// columns not skipped, in column order.
class ColumnMapping {
  public:
    struct Column {
        int index = 0;
        QString header;
        SubscriberField field = SubscriberField::SKIP;
    };

    // Replaces the column's entry; SKIP removes it.
    void set(int index, const QString& header, SubscriberField field);
    SubscriberField field_of(int index) const;
    // The last column carrying the field, as the import uses it.
    std::optional<Column> column_for(SubscriberField field) const;
    bool has(SubscriberField field) const { return column_for(field).has_value(); }
    const std::vector<Column>& columns() const { return columns_; }
    bool empty() const { return columns_.empty(); }

    // The preset: each header looked up in FieldAliases, misses skipped.
    static ColumnMapping preset(const QStringList& headers);

  private:
    std::vector<Column> columns_;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::ColumnMapping)
