/*
 * Builds the SQL for one record type from its static table name and column list, and moves values
 * between rows and objects. T supplies type_name, table_name, columns, column_values and
 * load_columns, whose orders must agree because values are matched by position. Reads go through
 * list_where or one_where to from_row; create and create_many both go through insert. The session
 * is held by reference and must outlive the repository.
 */
#pragma once

#include "database/DatabaseError.h"
#include "database/Session.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <optional>
#include <vector>

namespace brevlon {

// Create, read, update and delete for one record type over a session the
// repository does not own. Nothing here commits; write failures reach the caller.
template <typename T> class BaseRepository {
  public:
    explicit BaseRepository(Session& session)
        : session_(session), logger_(QStringLiteral("brevlon_app.repositories.base_repository.") + T::type_name()) {}
    virtual ~BaseRepository() = default;

    std::optional<T> get_by_id(qint64 id) {
        logger_.debug(QStringLiteral("Getting %1 by id=%2").arg(T::type_name()).arg(id));
        return one_where(QStringLiteral("id = ?"), {id});
    }

    std::vector<T> get_all(std::optional<qint64> limit = std::nullopt, qint64 offset = 0) {
        return list_where(QString(), {}, QStringLiteral("id"), limit, offset);
    }

    qint64 count() { return session_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + T::table_name()).toLongLong(); }

    // Loads the whole record to answer, so it costs as much as get_by_id.
    bool exists(qint64 id) { return get_by_id(id).has_value(); }

    // Changes the caller's object and returns a reference to it, now with its id and times filled
    // in.
    T& create(T& record) {
        insert(record);
        logger_.info(QStringLiteral("Created %1 with id=%2").arg(T::type_name()).arg(*record.id()));
        return record;
    }

    // Inserts one by one in order. If one throws, the rows before it have already been executed in
    // the session and their objects carry ids; whether they stay is up to the caller's rollback or
    // commit.
    std::vector<T>& create_many(std::vector<T>& records) {
        for (T& record : records)
            insert(record);
        logger_.info(QStringLiteral("Created %1 %2 records").arg(records.size()).arg(T::type_name()));
        return records;
    }

    T& update(T& record) {
        record.set_updated_at(utc_now());
        QStringList sets{QStringLiteral("updated_at = ?")};
        // For Tag this gives "updated_at = ?, name = ?, description = ?, color = ?, usage_count =
        // ?". The parameters follow the same order, with the id last for the WHERE clause.
        // created_at is left out, so the stored creation time stays as it was.
        for (const QString& column : T::columns())
            sets << column + QStringLiteral(" = ?");
        QVariantList params{to_db_text(record.updated_at())};
        params += record.column_values();
        params << QVariant::fromValue<qint64>(require_id(record));
        session_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(T::table_name(), sets.join(", ")), params);
        logger_.info(QStringLiteral("Updated %1 id=%2").arg(T::type_name()).arg(*record.id()));
        return record;
    }

    // "delete" is a C++ keyword: removes the row; the schema's ON DELETE rules
    // take its dependent rows, and delete_dependents whatever they do not.
    void delete_record(const T& record) {
        const qint64 id = require_id(record);
        // Runs before the DELETE, while the row that the dependents point to still exists.
        delete_dependents(id);
        session_.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(T::table_name()), {id});
        logger_.info(QStringLiteral("Deleted %1 id=%2").arg(T::type_name()).arg(id));
    }

    bool delete_by_id(qint64 id) {
        std::optional<T> record = get_by_id(id);
        if (!record) {
            logger_.warning(QStringLiteral("Cannot delete %1 id=%2: not found").arg(T::type_name()).arg(id));
            return false;
        }
        delete_record(*record);
        return true;
    }

    // Overwrites the object with the stored row, so unsaved changes in it are lost. On a missing
    // row it throws and leaves the object as it was.
    T& refresh(T& record) {
        std::optional<T> fresh = get_by_id(require_id(record));
        if (!fresh)
            throw DatabaseError(QStringLiteral("%1 id=%2 no longer exists").arg(T::type_name()).arg(*record.id()));
        record = *fresh;
        return record;
    }

    Session& session() { return session_; }

  protected:
    // Rows that must go with the record where the schema would keep them.
    virtual void delete_dependents(qint64 /*id*/) {}

    // Three common columns come first, in the order load_common expects, and T's own columns
    // follow from index 3. Changing this list means changing the 3 in from_row too.
    static QString select_sql() {
        return QStringLiteral("SELECT id, created_at, updated_at, %1 FROM %2")
            .arg(T::columns().join(QStringLiteral(", ")), T::table_name());
    }

    static T from_row(const Statement& row) {
        T record;
        record.load_common(row);
        record.load_columns(row, 3);
        return record;
    }

    // Rows matching where (empty: all), ordered, with optional limit and offset.
    std::vector<T> list_where(const QString& where, QVariantList params, const QString& order_by = "id",
                              std::optional<qint64> limit = std::nullopt, qint64 offset = 0) {
        QString sql = select_sql();
        // The condition and the order are pasted into the SQL as text, so callers should pass
        // values through params and keep these two to fixed fragments.
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        if (!order_by.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + order_by;
        if (limit || offset > 0) {
            sql += QStringLiteral(" LIMIT ? OFFSET ?");
            // OFFSET needs a LIMIT before it, and -1 stands for no limit: get_all(std::nullopt,
            // 20) binds -1 and 20 and skips the first twenty rows. A limit of 0 is a real limit
            // and returns nothing.
            params << QVariant::fromValue<qint64>(limit ? *limit : -1) << QVariant::fromValue<qint64>(offset);
        }
        std::vector<T> out;
        Statement stmt = session_.query(sql, params);
        while (stmt.next())
            out.push_back(from_row(stmt));
        return out;
    }

    // At most one row; more than one is an error.
    std::optional<T> one_where(const QString& where, const QVariantList& params) {
        // Two rows are enough to notice a duplicate without reading all matches.
        Statement stmt =
            session_.query(select_sql() + QStringLiteral(" WHERE ") + where + QStringLiteral(" LIMIT 2"), params);
        if (!stmt.next())
            return std::nullopt;
        T record = from_row(stmt);
        if (stmt.next())
            throw DatabaseError(QStringLiteral("Multiple rows were found when one or none was required"));
        return record;
    }

    // First matching row in the given order.
    std::optional<T> first_where(const QString& where, const QVariantList& params, const QString& order_by = "id") {
        std::vector<T> rows = list_where(where, params, order_by, 1);
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    }

    qint64 count_where(const QString& where, const QVariantList& params) {
        return session_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(T::table_name(), where), params)
            .toLongLong();
    }

    const Logger& logger() const { return logger_; }

    // Inserts without logging; the record then carries its new id.
    void insert(T& record) {
        // Read once, so a new record gets equal creation and update times. A creation time already
        // set, as on an imported record, is kept, while the update time is replaced.
        const QDateTime now = utc_now();
        if (!record.created_at().isValid())
            record.set_created_at(now);
        record.set_updated_at(now);
        // Two marks for the times plus one per column: Tag has four columns and gets six marks for
        // six values.
        QStringList placeholders{QStringLiteral("?"), QStringLiteral("?")};
        for (qsizetype i = 0; i < T::columns().size(); ++i)
            placeholders << QStringLiteral("?");
        QVariantList params{to_db_text(record.created_at()), to_db_text(record.updated_at())};
        params += record.column_values();
        session_.execute(
            QStringLiteral("INSERT INTO %1 (created_at, updated_at, %2) VALUES (%3)")
                .arg(T::table_name(), T::columns().join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
            params);
        // Must directly follow the INSERT, as another insert on the session would change the id it
        // reports.
        record.set_id(session_.last_insert_id());
    }

    Session& session_;

  private:
    // Stops update, delete and refresh from running on a record without an id, which would
    // otherwise dereference an empty optional.
    static qint64 require_id(const T& record) {
        if (!record.id())
            throw DatabaseError(QStringLiteral("%1 has not been stored yet").arg(T::type_name()));
        return *record.id();
    }

    Logger logger_;
};

} // namespace brevlon
