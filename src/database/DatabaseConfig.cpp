/*
 * Works out the database paths from the environment and prepares the folder for the main file. The
 * constructor loads the .env file first and then fills the three fields, which do not change
 * afterwards. ensure_db_directory throws when the folder cannot be made, and validate turns that
 * into a log entry and false.
 */
#include "database/DatabaseConfig.h"

#include "database/DatabaseFileCheck.h"
#include "utils/AppPaths.h"
#include "utils/DotEnv.h"
#include "utils/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("database.config"));

DatabaseConfig::DatabaseConfig(const QString& env_path) {
    // Has to run before the variables are read, or values given only in the .env file would be
    // missed.
    DotEnv::load(env_path);
    db_path_ = DatabaseFileCheck::expand_home(qEnvironmentVariable("DB_PATH"));
    if (db_path_.isEmpty())
        db_path_ = default_db_path();
    test_db_path_ = qEnvironmentVariable("TEST_DB_PATH");
    if (test_db_path_.isEmpty())
        test_db_path_ = QString::fromLatin1(DEFAULT_TEST_DB_PATH);
    database_url_ = qEnvironmentVariable("DATABASE_URL");
    logger.debug(QStringLiteral("Database configuration loaded: db_path=%1").arg(db_path_));
}

// The result is made absolute, so a later change of working directory does not affect it. A folder
// at the old location does not count as a database.
QString DatabaseConfig::default_db_path() {
    const QFileInfo legacy(QString::fromLatin1(DEFAULT_DB_PATH));
    if (legacy.isFile())
        return legacy.absoluteFilePath();
    return QDir(AppPaths::data_dir()).filePath(QString::fromLatin1(DB_FILE_NAME));
}

QString DatabaseConfig::database_url() const {
    return database_url_.isEmpty() ? QStringLiteral("sqlite:///") + db_path_ : database_url_;
}

QString DatabaseConfig::test_database_url() const {
    return QStringLiteral("sqlite:///") + test_db_path_;
}

namespace {
struct DirectoryError : std::runtime_error {
    DirectoryError(const QString& message, bool permission)
        : std::runtime_error(message.toStdString()), permission(permission) {}
    bool permission;
};
} // namespace

QString DatabaseConfig::ensure_db_directory() const {
    const QString dir = QFileInfo(db_path_).absolutePath();
    if (!QFileInfo::exists(dir)) {
        logger.info(QStringLiteral("Creating database directory: %1").arg(dir));
        if (!QDir().mkpath(dir)) {
            // Find the deepest existing ancestor to tell a permission problem from anything else.
            QFileInfo ancestor(dir);
            // For /a/b/c with only /a present, this steps through /a/b and stops at /a. The root
            // check ends the loop where a path has no parent above it.
            while (!ancestor.exists() && ancestor.absoluteFilePath() != QStringLiteral("/"))
                ancestor = QFileInfo(ancestor.absolutePath());
            // An ancestor that is a plain file is not a permission problem, hence the isDir test.
            const bool permission = ancestor.isDir() && !ancestor.isWritable();
            throw DirectoryError(QStringLiteral("cannot create %1").arg(dir), permission);
        }
    }
    return dir;
}

bool DatabaseConfig::validate() const {
    try {
        ensure_db_directory();
    } catch (const DirectoryError& e) {
        if (e.permission)
            logger.error(QStringLiteral("Cannot create database directory: permission denied"));
        else
            logger.error(QStringLiteral("Cannot create database directory: %1").arg(QString::fromStdString(e.what())));
        return false;
    }
    logger.info(QStringLiteral("Database configuration validated successfully"));
    return true;
}

} // namespace brevlon
