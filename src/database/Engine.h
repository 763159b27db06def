#pragma once

#include "database/Connection.h"

#include <QString>

#include <memory>

namespace brevlon {

// The process's database engine: created once, the first time the database is
// needed (after .env was loaded), from DATABASE_URL or DB_PATH. Hands out
// connections; idle ones are kept per thread and checked before reuse.
class Engine {
  public:
    static Engine& instance();
    // Forgets the engine so the next instance() reads the environment again (tests, tools).
    static void dispose();

    // DATABASE_URL when set and non-empty, else "sqlite:///" + DB_PATH (default: DatabaseConfig::default_db_path).
    static QString effective_url();
    // File path named by a sqlite:/// URL. Throws DatabaseError for any other scheme.
    static QString path_from_url(const QString& url);

    const QString& url() const { return url_; }
    const QString& path() const { return path_; }
    bool logs_statements() const { return log_statements_; }

    std::unique_ptr<Connection> acquire();
    static void release(std::unique_ptr<Connection> connection);

  private:
    Engine();
    QString url_;
    QString path_;
    bool log_statements_ = false;
    int generation_ = 0;
};

} // namespace brevlon
