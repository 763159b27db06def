#pragma once

#include "database/Connection.h"
#include "database/Statement.h"

#include <QVariant>

#include <memory>

namespace brevlon {

// A unit of work on one connection. Reads run directly until the first write,
// which opens the transaction (BEGIN IMMEDIATE, so it waits for the write lock
// rather than failing on upgrade). The owner commits or rolls back; closing
// rolls back what was not committed. Belongs to one thread.
class Session {
  public:
    explicit Session(std::unique_ptr<Connection> connection);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Statement query(const QString& sql, const QVariantList& params = {});
    // Runs a statement to its end; returns the number of changed rows.
    qint64 execute(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    qint64 last_insert_id() const;

    void commit();
    void rollback();
    void close();
    // Writes reach the database at once; kept for callers that want to be explicit.
    void flush() {}
    bool is_open() const { return connection_ != nullptr; }
    bool in_transaction() const;
    Connection& connection();

  private:
    void ensure_open() const;
    std::unique_ptr<Connection> connection_;
};

} // namespace brevlon
