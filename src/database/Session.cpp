/*
 * Runs SQL on one owned connection and opens a write transaction when the first writing statement
 * arrives. execute and scalar both go through query, so they follow the same rule. The transaction
 * lasts until commit, rollback or close, and close hands the connection to Engine::release. A
 * Statement from query points into the connection, so it must be gone before the session closes.
 */
#include "database/Session.h"

#include "database/DatabaseError.h"
#include "database/Engine.h"

namespace brevlon {

Session::Session(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

Session::~Session() {
    // An exception leaving a destructor would end the program, so a failing close is swallowed
    // here; call close() directly to see the error.
    try {
        close();
    } catch (...) {
    }
}

void Session::ensure_open() const {
    if (!connection_)
        throw DatabaseError(QStringLiteral("Session is closed"));
}

Connection& Session::connection() {
    ensure_open();
    return *connection_;
}

bool Session::in_transaction() const {
    // A closed session answers false here instead of throwing like the other calls.
    return connection_ && connection_->in_transaction();
}

Statement Session::query(const QString& sql, const QVariantList& params) {
    ensure_open();
    Statement stmt = connection_->prepare(sql);
    // SQLite itself says whether the prepared statement writes, so the SQL text is not inspected.
    // A write inside an open transaction joins it.
    if (!stmt.is_readonly() && !connection_->in_transaction())
        connection_->exec(QStringLiteral("BEGIN IMMEDIATE"));
    stmt.bind_all(params);
    return stmt;
}

qint64 Session::execute(const QString& sql, const QVariantList& params) {
    Statement stmt = query(sql, params);
    while (stmt.next()) {
    }
    return connection_->changes();
}

QVariant Session::scalar(const QString& sql, const QVariantList& params) {
    Statement stmt = query(sql, params);
    return stmt.next() ? stmt.value(0) : QVariant();
}

qint64 Session::last_insert_id() const {
    ensure_open();
    return connection_->last_insert_id();
}

void Session::commit() {
    ensure_open();
    if (connection_->in_transaction())
        connection_->exec(QStringLiteral("COMMIT"));
}

void Session::rollback() {
    ensure_open();
    if (connection_->in_transaction())
        connection_->exec(QStringLiteral("ROLLBACK"));
}

void Session::close() {
    if (!connection_)
        return;
    if (connection_->in_transaction()) {
        try {
            connection_->exec(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError&) {
            connection_.reset(); // a connection that cannot roll back is not reused
            return;
        }
    }
    Engine::release(std::move(connection_));
}

} // namespace brevlon
