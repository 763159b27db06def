/*
 * Keeps the list of imported CSV columns, with one entry per column position. set() makes the
 * changes and keeps the list sorted; the lookups walk it, and preset() fills a new one through
 * set().
 */
#include "services/import_export/ColumnMapping.h"

#include "services/import_export/FieldAliases.h"

#include <algorithm>

namespace brevlon {

void ColumnMapping::set(int index, const QString& header, SubscriberField field) {
    auto it = std::find_if(columns_.begin(), columns_.end(), [&](const Column& c) { return c.index == index; });
    if (field == SubscriberField::SKIP) {
        if (it != columns_.end())
            columns_.erase(it);
        return;
    }
    if (it != columns_.end()) {
        it->header = header;
        it->field = field;
        return;
    }
    // Inserting before the first higher index keeps column order: 3 put into 1, 4 gives 1, 3, 4.
    auto at = std::find_if(columns_.begin(), columns_.end(), [&](const Column& c) { return c.index > index; });
    columns_.insert(at, Column{index, header, field});
}

SubscriberField ColumnMapping::field_of(int index) const {
    for (const Column& c : columns_)
        if (c.index == index)
            return c.field;
    return SubscriberField::SKIP;
}

std::optional<ColumnMapping::Column> ColumnMapping::column_for(SubscriberField field) const {
    // Searched from the back, so the later of two columns with the same field wins.
    for (auto it = columns_.rbegin(); it != columns_.rend(); ++it)
        if (it->field == field)
            return *it;
    return std::nullopt;
}

ColumnMapping ColumnMapping::preset(const QStringList& headers) {
    ColumnMapping mapping;
    for (int i = 0; i < headers.size(); ++i)
        mapping.set(i, headers[i], FieldAliases::field_for(headers[i]));
    return mapping;
}

} // namespace brevlon
