#include "repositories/SubscriberPageQuery.h"

#include "database/Session.h"
#include "models/Record.h"

namespace brevlon {

namespace {

const QString COLUMNS = QStringLiteral("id, email, name, consent_given, consent_date, created_at, updated_at, tags");
const QString ADDRESS_MATCH = QStringLiteral("email LIKE ?1");
const QString NAME_ONLY_MATCH = QStringLiteral("name LIKE ?1 AND NOT (email LIKE ?1)");

SubscriberData row_data(const Statement& row) {
    SubscriberData data;
    data.id = row.int64(0);
    data.email = row.text(1);
    data.name = row.is_null(2) ? QString(QLatin1String("")) : row.text(2);
    data.consent_given = row.int64(3) != 0;
    data.consent_date = time_at(row, 4);
    data.created_at = time_at(row, 5).value_or(QDateTime());
    data.updated_at = time_at(row, 6).value_or(QDateTime());
    data.tags = row.is_null(7) ? QString() : row.text(7);
    return data;
}

// Rows of one match group in id order; id order is the table's own order, so
// SQLite stops reading as soon as the page is full.
QString group_page_sql(const QString& where) {
    return QStringLiteral("SELECT %1 FROM subscribers WHERE %2 ORDER BY id LIMIT ?2 OFFSET ?3").arg(COLUMNS, where);
}

} // namespace

QString SubscriberPageQuery::search_pattern(const QString& search_text) {
    return QLatin1Char('%') + search_text + QLatin1Char('%');
}

Statement SubscriberPageQuery::run(const QString& sql, const QVariantList& params) {
    steps_.append({sql, params});
    return session_.query(sql, params);
}

SubscriberPage SubscriberPageQuery::load(qint64 page, qint64 page_size, const QString& search_text) {
    steps_.clear();
    const qint64 offset = page * page_size;
    if (search_text.isEmpty())
        return load_all(page_size, offset);
    return load_matches(page_size, offset, search_pattern(search_text));
}

SubscriberPage SubscriberPageQuery::load(qint64 page, qint64 page_size, const SubscriberFilter& filter) {
    if (!filter.consented && filter.tag.isEmpty())
        return load(page, page_size, filter.search_text);
    steps_.clear();
    SubscriberPage result;
    QVariantList params;
    const QString where = filter.where(params);
    Statement count = run(QStringLiteral("SELECT COUNT(*) FROM subscribers WHERE ") + where, params);
    if (count.next())
        result.total = count.int64(0);
    Statement rows =
        run(QStringLiteral("SELECT %1 FROM subscribers WHERE %2 ORDER BY id LIMIT ? OFFSET ?").arg(COLUMNS, where),
            params + QVariantList{page_size, page * page_size});
    while (rows.next())
        result.rows.append(row_data(rows));
    return result;
}

SubscriberPage SubscriberPageQuery::load_all(qint64 page_size, qint64 offset) {
    SubscriberPage result;
    Statement rows = run(QStringLiteral("SELECT %1 FROM subscribers ORDER BY id LIMIT ?1 OFFSET ?2").arg(COLUMNS),
                         {page_size, offset});
    while (rows.next())
        result.rows.append(row_data(rows));
    Statement count = run(QStringLiteral("SELECT COUNT(*) FROM subscribers"), {});
    if (count.next())
        result.total = count.int64(0);
    return result;
}

// Address matches come first, then name-only matches. One scan counts both
// groups; the page is then read from the first group and, where it runs
// out, continued from the second.
SubscriberPage SubscriberPageQuery::load_matches(qint64 page_size, qint64 offset, const QString& pattern) {
    SubscriberPage result;
    qint64 address_matches = 0;
    {
        Statement counts =
            run(QStringLiteral("SELECT COUNT(*) FILTER (WHERE %1), COUNT(*) FILTER (WHERE %2) FROM subscribers "
                               "WHERE email LIKE ?1 OR name LIKE ?1")
                    .arg(ADDRESS_MATCH, NAME_ONLY_MATCH),
                {pattern});
        if (counts.next()) {
            address_matches = counts.int64(0);
            result.total = address_matches + counts.int64(1);
        }
    }
    if (offset < address_matches) {
        Statement rows = run(group_page_sql(ADDRESS_MATCH), {pattern, page_size, offset});
        while (rows.next())
            result.rows.append(row_data(rows));
    }
    const qint64 missing = page_size - result.rows.size();
    if (missing > 0 && offset + result.rows.size() < result.total) {
        const qint64 name_offset = std::max<qint64>(0, offset - address_matches);
        Statement rows = run(group_page_sql(NAME_ONLY_MATCH), {pattern, missing, name_offset});
        while (rows.next())
            result.rows.append(row_data(rows));
    }
    return result;
}

} // namespace brevlon
