#include "database/Connection.h"

#include "database/DatabaseError.h"
#include "database/Statement.h"
#include "database/TagListFunctions.h"
#include "utils/Logger.h"

#include <sqlite3.h>

namespace brevlon {

namespace {

const Logger& sql_logger() {
    static const Logger logger = Logger::module(QStringLiteral("database.engine"));
    return logger;
}

int trace_statement(unsigned type, void*, void* p, void*) {
    if (type != SQLITE_TRACE_STMT)
        return 0;
    // The expanded text has the bound values filled in. SQLite allocates it, so it must go back
    // through sqlite3_free, and it is null when memory or the length limit runs out.
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    char* expanded = sqlite3_expanded_sql(stmt);
    if (expanded) {
        sql_logger().info(QString::fromUtf8(expanded));
        sqlite3_free(expanded);
    }
    return 0;
}

constexpr int BUSY_TIMEOUT_MS = 5000;

} // namespace

Connection::Connection(const QString& path, bool log_statements) : path_(path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed. The text is copied before that close.
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DatabaseError(QStringLiteral("unable to open database file %1: %2").arg(path, message), rc);
    }
    // Makes return codes carry the detailed cause, such as 2067 instead of plain 19.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    if (log_statements)
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, trace_statement, nullptr);
    register_tag_list_functions(db_);
    // A constructor that throws never reaches its destructor, so the catch block below has to free
    // the statements and the handle itself.
    try {
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Reads the header: a file that is not a database fails here, before anything is written.
        bool wal = false;
        {
            Statement mode = prepare(QStringLiteral("PRAGMA journal_mode"));
            wal = mode.next() && mode.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        }
        // WAL mode is stored in the database file, so later connections find it set and skip the
        // switch, which needs a lock.
        if (!wal) {
            Statement set = prepare(QStringLiteral("PRAGMA journal_mode=WAL"));
            set.next();
        }
        // In WAL mode this still survives a killed process intact; only a power cut can
        // undo the newest commits. Saves an fsync on every per-delivery commit.
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (...) {
        for (sqlite3_stmt* s : std::as_const(idle_))
            sqlite3_finalize(s);
        idle_.clear();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection() {
    for (sqlite3_stmt* s : std::as_const(idle_))
        sqlite3_finalize(s);
    // close_v2 puts off the real close until statements still held elsewhere are finalized.
    if (db_)
        sqlite3_close_v2(db_);
}

void Connection::throw_error(const QString& context, int code) const {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    throw DatabaseError(context.isEmpty() ? message : context + QStringLiteral(": ") + message,
                        sqlite3_extended_errcode(db_) ? sqlite3_extended_errcode(db_) : code);
}

Statement Connection::prepare(const QString& sql) {
    auto it = idle_.find(sql);
    if (it != idle_.end()) {
        sqlite3_stmt* stmt = it.value();
        // Taking the entry out means two live Statements with the same SQL never share one
        // sqlite3_stmt; the second finds nothing here and compiles its own.
        idle_.erase(it);
        return Statement(this, stmt, true);
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw_error(QString(), rc);
    return Statement(this, stmt, true);
}

void Connection::release(sqlite3_stmt* stmt) {
    const QString sql = QString::fromUtf8(sqlite3_sql(stmt));
    // One idle statement is kept per SQL text, so a second copy is finalized. The size test lets
    // the cache grow to 201 entries: at 200 one more is still inserted.
    if (idle_.contains(sql) || idle_.size() > 200) {
        sqlite3_finalize(stmt);
        return;
    }
    idle_.insert(sql, stmt);
}

void Connection::exec(const QString& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QStringLiteral("error %1").arg(rc);
        sqlite3_free(err);
        throw DatabaseError(message, sqlite3_extended_errcode(db_));
    }
}

qint64 Connection::changes() const {
    return sqlite3_changes64(db_);
}
qint64 Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}
// SQLite leaves autocommit mode while a transaction is open. Asking it also covers a transaction
// that SQLite rolled back by itself after an error.
bool Connection::in_transaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

bool Connection::is_alive() {
    try {
        Statement s = prepare(QStringLiteral("SELECT 1"));
        return s.next();
    } catch (const DatabaseError&) {
        return false;
    }
}

} // namespace brevlon
