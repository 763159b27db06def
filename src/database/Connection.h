#pragma once

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace brevlon {

class Statement;

// One open SQLite connection with its prepared-statement cache. Belongs to one thread at a time.
class Connection {
  public:
    // Opens (creating when missing) and applies the connection pragmas. Throws DatabaseError.
    Connection(const QString& path, bool log_statements);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement prepare(const QString& sql);
    void exec(const QString& sql); // several statements, no parameters
    qint64 changes() const;
    qint64 last_insert_id() const;
    bool in_transaction() const;
    bool is_alive();
    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    [[noreturn]] void throw_error(const QString& context, int code) const;
    void release(sqlite3_stmt* stmt); // back into the cache

  private:
    sqlite3* db_ = nullptr;
    QString path_;
    QHash<QString, sqlite3_stmt*> idle_;
};

} // namespace brevlon
