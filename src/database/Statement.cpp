/*
 * Wraps a prepared SQLite statement: bind_all fills its parameters, next steps through the rows,
 * and the column readers look at the current row. A row must be current, meaning next has just
 * returned true, before a column value is read. Destruction resets the statement and either
 * returns it to the connection or finalizes it, so the connection has to outlive it. SQLite
 * numbers parameters from 1 but columns from 0, and both numberings appear here.
 */
#include "database/Statement.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "utils/DateTimeText.h"

#include <QDateTime>

#include <sqlite3.h>

namespace brevlon {

Statement::Statement(Connection* connection, sqlite3_stmt* stmt, bool cached)
    : connection_(connection), stmt_(stmt), cached_(cached) {}

// done_ travels along so that a finished statement is not run again by its new owner.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(other.stmt_), cached_(other.cached_), done_(other.done_) {
    // A null stmt_ makes the other object's destructor do nothing; otherwise the same handle would
    // be given back twice.
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_)
        return;
    // Reset ends a run that was left halfway, and clearing the bindings drops the old values, so a
    // cached statement goes back without traces of this use.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (cached_)
        connection_->release(stmt_);
    else
        sqlite3_finalize(stmt_);
}

void Statement::bind_all(const QVariantList& params) {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    // SQLite treats an unbound parameter as NULL, so a short list would otherwise run with silent
    // NULLs. 25 is SQLite's code for a bind index out of range.
    if (expected != params.size())
        throw DatabaseError(QStringLiteral("Expected %1 bound values, got %2").arg(expected).arg(params.size()), 25);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const int index = i + 1;
        int rc = SQLITE_OK;
        // Checked before the type switch, so a null variant becomes NULL whatever type it was
        // declared with.
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(stmt_, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt_, index, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, index, v.toDouble());
                break;
            case QMetaType::QDateTime: {
                const QByteArray text = to_db_text(v.toDateTime()).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; text is a local
                // and is gone before the statement is stepped.
                rc = sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray blob = v.toByteArray();
                rc = sqlite3_bind_blob(stmt_, index, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
                break;
            }
            // Strings land here, and so does any type without its own case, stored as whatever
            // toString gives for it.
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            connection_->throw_error(QStringLiteral("bind"), rc);
    }
}

bool Statement::next() {
    // Stepping again after the end would restart the statement, and a write would then be carried
    // out a second time.
    if (done_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    done_ = true;
    if (rc == SQLITE_DONE)
        return false;
    // The failed run is ended before the error is reported. rc was saved from the step, so the
    // reset does not change which error is thrown.
    sqlite3_reset(stmt_);
    connection_->throw_error(QString(), rc);
}

bool Statement::is_readonly() const {
    return sqlite3_stmt_readonly(stmt_) != 0;
}
int Statement::column_count() const {
    return sqlite3_column_count(stmt_);
}

// The match is exact, including case, and the first of several columns with the same name wins.
int Statement::column_index(const char* name) const {
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i)
        if (qstrcmp(sqlite3_column_name(stmt_, i), name) == 0)
            return i;
    return -1;
}

bool Statement::is_null(int column) const {
    // Ask this before reading the value in another type: SQLite leaves the reported type undefined
    // after a conversion.
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
qint64 Statement::int64(int column) const {
    // NULL reads as 0 here and in real, so use is_null where the difference matters.
    return sqlite3_column_int64(stmt_, column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The byte count is asked for after sqlite3_column_text, so it measures the UTF-8 form, and
    // text with an embedded zero byte keeps its full length.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

QByteArrayView Statement::utf8(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

QVariant Statement::value(int column) const {
    // The type comes from the stored value and not from the column's declaration, so one column
    // can give different variant types in different rows.
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(int64(column)));
    case SQLITE_FLOAT:
        return QVariant(real(column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt_, column)));
    }
    default:
        return QVariant();
    }
}

QVariant Statement::value(const char* name) const {
    const int index = column_index(name);
    // A missing column and a NULL value look the same to the caller; column_index tells them
    // apart.
    return index < 0 ? QVariant() : value(index);
}

} // namespace brevlon
