#pragma once

#include <QByteArrayView>
#include <QVariant>

#include <memory>

struct sqlite3_stmt;

namespace brevlon {

class Connection;

// One prepared statement being stepped. Borrowed from the connection's cache
// and reset when destroyed. Values: null QVariant is NULL; bool binds as 0/1;
// QDateTime binds as stored text.
class Statement {
  public:
    Statement(Connection* connection, sqlite3_stmt* stmt, bool cached);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    // Advances to the next row; false when done. Throws DatabaseError.
    bool next();
    int column_count() const;
    int column_index(const char* name) const; // -1 when absent
    QVariant value(int column) const;
    QVariant value(const char* name) const;
    bool is_null(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The column's text as stored (UTF-8), valid until the next step; empty for NULL.
    QByteArrayView utf8(int column) const;

    bool is_readonly() const;
    void bind_all(const QVariantList& params);

  private:
    Connection* connection_;
    sqlite3_stmt* stmt_;
    bool cached_;
    bool done_ = false;
};

} // namespace brevlon
