#pragma once

#include <QString>

namespace brevlon {

// Where the database file is. Loads .env (given, else found upward from the
// working directory) before reading DB_PATH, TEST_DB_PATH and DATABASE_URL.
class DatabaseConfig {
  public:
    // The default of earlier versions, relative to the working directory; a
    // database found there is still used.
    static constexpr const char* DEFAULT_DB_PATH = "data/nonprofit_brevlon.db";
    static constexpr const char* DB_FILE_NAME = "nonprofit_brevlon.db";
    static constexpr const char* DEFAULT_TEST_DB_PATH = "data/test.db";

    explicit DatabaseConfig(const QString& env_path = QString());

    // The file used when neither DB_PATH nor DATABASE_URL is set: an existing
    // database at the old relative default, else one in the per-user data
    // folder, so every start opens the same file.
    static QString default_db_path();

    const QString& db_path() const { return db_path_; }
    const QString& test_db_path() const { return test_db_path_; }
    QString database_url() const;
    QString test_database_url() const;

    // Creates the parent directory of db_path when missing; returns it.
    QString ensure_db_directory() const;
    bool validate() const;

  private:
    QString db_path_;
    QString test_db_path_;
    QString database_url_;
};

} // namespace brevlon
