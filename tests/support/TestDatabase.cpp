/*
 * Points the environment at the temporary file before the engine is disposed and the tables are
 * created; teardown drops the session, then the engine, and the folder member goes last.
 */
#include "support/TestDatabase.h"

#include "database/Database.h"
#include "database/Engine.h"

namespace brevlon::test {

TestDatabase::TestDatabase() {
    qputenv("DB_PATH", path().toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
    Database::create_all_tables();
    session_ = Database::get_session();
}

TestDatabase::~TestDatabase() {
    session_.reset();
    Engine::dispose();
}

QString TestDatabase::path() const {
    return dir_.filePath(QStringLiteral("test.db"));
}

std::unique_ptr<Session> TestDatabase::new_session() {
    return Database::get_session();
}

} // namespace brevlon::test
