/*
 * Turns one CSV record into the values an import works with: address, name, tags and consent.
 * Cells are reached through the column mapping, and a field without a column reads like an empty
 * cell. The overload of from() that takes the headers only finds the withdrawal columns and hands
 * over to the other, which does the work. Consent is settled last: the option or the consent cell
 * proposes it, a withdrawal cell takes it away, and only then is a date chosen. Nothing is kept
 * between calls.
 */
#include "services/import_export/ImportRow.h"

#include "services/import_export/FieldAliases.h"
#include "utils/DateTimeText.h"

#include <QTimeZone>

namespace brevlon {

namespace {

QString cell_of(const CsvRecord& record, const std::optional<ColumnMapping::Column>& column) {
    // A record may have fewer cells than the header, so the index is checked for each row; a
    // missing cell then counts as empty instead of reading past the end.
    if (!column || column->index >= record.cells.size())
        return QString();
    return record.cells[column->index];
}

} // namespace

bool ImportRow::is_yes(const QString& cell) {
    const QString v = cell.trimmed().toLower();
    return v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1") ||
           v == QLatin1String("subscribed");
}

std::optional<QDateTime> ImportRow::parse_time(const QString& cell) {
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (std::optional<QDateTime> stored = from_db_text(text))
        return stored;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // Tried only after the stored form and ISO have failed. A pattern must match the whole
        // text, and one without a time gives midnight: "2024/03/05" becomes 2024-03-05 00:00.
        for (const char* format : {"yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
            parsed = QDateTime::fromString(text, QLatin1String(format));
            if (parsed.isValid())
                break;
        }
    }
    if (!parsed.isValid())
        return std::nullopt;
    // A time without a zone is taken as UTC, the way the exports write it.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeZone(QTimeZone::utc());
    // A time with an offset is converted here: 14:30+02:00 becomes 12:30 UTC. One without a zone
    // was labelled UTC above and keeps its clock reading.
    return parsed.toUTC();
}

QString ImportRow::without_formula_guard(const QString& cell) {
    // The apostrophe goes only when a formula character follows: "'=1+1" becomes "=1+1", while
    // "'Tis" and a lone apostrophe stay as they are.
    if (cell.size() >= 2 && cell.front() == QLatin1Char('\'')) {
        const QChar next = cell[1];
        if (next == QLatin1Char('=') || next == QLatin1Char('+') || next == QLatin1Char('-') ||
            next == QLatin1Char('@') || next == QLatin1Char('\t') || next == QLatin1Char('\r'))
            return cell.mid(1);
    }
    return cell;
}

QList<int> ImportRow::withdrawal_columns(const QStringList& headers) {
    QList<int> columns;
    for (int i = 0; i < headers.size(); ++i) {
        if (FieldAliases::is_withdrawal_header(headers[i]))
            columns << i;
    }
    return columns;
}

ImportRow ImportRow::from(const CsvRecord& record, const QStringList& headers, const ColumnMapping& mapping,
                          const ImportOptions& options, const QDateTime& now) {
    return from(record, withdrawal_columns(headers), mapping, options, now);
}

ImportRow ImportRow::from(const CsvRecord& record, const QList<int>& withdrawal_columns, const ColumnMapping& mapping,
                          const ImportOptions& options, const QDateTime& now) {
    ImportRow row;
    row.email_cell = cell_of(record, mapping.column_for(SubscriberField::EMAIL));
    row.address = row.email_cell.trimmed().toLower();

    // A full name wins over first and last name. When all of them are empty, name stays unset,
    // which an update takes as no change.
    const QString full = without_formula_guard(cell_of(record, mapping.column_for(SubscriberField::NAME)).trimmed());
    if (!full.isEmpty()) {
        row.name = full;
    } else if (mapping.has(SubscriberField::FIRST_NAME) || mapping.has(SubscriberField::LAST_NAME)) {
        QStringList parts;
        for (SubscriberField f : {SubscriberField::FIRST_NAME, SubscriberField::LAST_NAME}) {
            const QString part = without_formula_guard(cell_of(record, mapping.column_for(f)).trimmed());
            if (!part.isEmpty())
                parts << part;
        }
        if (!parts.isEmpty())
            row.name = parts.join(QLatin1Char(' '));
    }

    const QString tags_cell = cell_of(record, mapping.column_for(SubscriberField::TAGS));
    if (!tags_cell.trimmed().isEmpty()) {
        QStringList tags;
        for (const QString& part : tags_cell.split(QLatin1Char(','))) {
            // Trimmed a second time because the guard may have hidden a tab: "'\tnews" first
            // becomes "\tnews", then "news".
            const QString tag = without_formula_guard(part.trimmed()).trimmed();
            if (!tag.isEmpty())
                tags << tag;
        }
        row.tags = tags;
    }

    // Consent is never invented: with a consent column, only a cell that
    // says yes (or an opt-in time) consents; an empty cell does not.
    bool consent = options.assume_consent;
    std::optional<QDateTime> opted_in;
    // A mapped consent column replaces assume_consent altogether, also for a record too short to
    // reach it.
    if (const auto column = mapping.column_for(SubscriberField::CONSENT)) {
        const QString cell = cell_of(record, column).trimmed();
        if (FieldAliases::is_opt_in_time_header(column->header)) {
            consent = !cell.isEmpty();
            // May be null for text that cannot be read as a time; the row still consents and is
            // dated now.
            opted_in = parse_time(cell);
        } else {
            consent = is_yes(cell);
        }
    }
    if (consent) {
        // Other tools' exports of people who left still carry their opt-in time.
        for (const int i : withdrawal_columns) {
            if (i < record.cells.size() && !record.cells[i].trimmed().isEmpty()) {
                consent = false;
                break;
            }
        }
    }
    if (consent) {
        if (const auto column = mapping.column_for(SubscriberField::CONSENT_DATE)) {
            if (std::optional<QDateTime> date = parse_time(cell_of(record, column)))
                opted_in = date;
        }
        row.consent = true;
        // A consent date later than now is not kept: with now at 1 May, 1 June becomes 1 May and 1
        // April stays.
        row.consent_date = opted_in && *opted_in <= now ? *opted_in : now;
    }
    return row;
}

} // namespace brevlon
