/*
 * Creates, upgrades, drops and checks the tables, each through a session built on a connection
 * from the engine. create_all_tables runs the create statements, commits, and then calls
 * upgrade_schema. The upgrade looks at what the database already has before each change, so
 * running it again on an upgraded database alters nothing.
 */
#include "database/Database.h"

#include "database/Engine.h"
#include "database/SchemaDefinition.h"
#include "utils/Logger.h"

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("models.database"));

std::unique_ptr<Session> Database::get_session() {
    return std::make_unique<Session>(Engine::instance().acquire());
}

QStringList Database::table_names() {
    return SchemaDefinition::table_names();
}

void Database::create_all_tables() {
    logger.info(QStringLiteral("Creating all database tables..."));
    {
        // The block ends this session before upgrade_schema takes its own.
        std::unique_ptr<Session> session = get_session();
        for (const QString& statement : SchemaDefinition::create_statements())
            session->execute(statement);
        session->commit();
    }
    logger.info(QStringLiteral("Database tables created successfully"));
    upgrade_schema();
}

static QStringList column_names(Session& session, const QString& table) {
    QStringList names;
    Statement stmt = session.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (stmt.next())
        names << stmt.text(1);
    return names;
}

// Expects the tables to exist. Each step commits by itself, so a failure in a later step keeps the
// columns added before it.
void Database::upgrade_schema() {
    std::unique_ptr<Session> session = get_session();
    if (!column_names(*session, QStringLiteral("campaigns")).contains(QStringLiteral("content_data"))) {
        logger.info(QStringLiteral("Adding content_data column to campaigns table..."));
        session->execute(QStringLiteral("ALTER TABLE campaigns ADD COLUMN content_data TEXT"));
        session->commit();
        logger.info(QStringLiteral("content_data column added successfully"));
    }
    if (!column_names(*session, QStringLiteral("subscribers")).contains(QStringLiteral("tags"))) {
        logger.info(QStringLiteral("Adding tags column to subscribers table..."));
        session->execute(QStringLiteral("ALTER TABLE subscribers ADD COLUMN tags VARCHAR(1000)"));
        session->commit();
        logger.info(QStringLiteral("tags column added successfully"));
    }
    if (!column_names(*session, QStringLiteral("campaigns")).contains(QStringLiteral("segment_id"))) {
        logger.info(QStringLiteral("Adding segment_id column to campaigns table..."));
        // With foreign keys on, SQLite accepts an added REFERENCES column only if its default is
        // NULL. None is given here, so existing campaigns start without a segment.
        session->execute(QStringLiteral(
            "ALTER TABLE campaigns ADD COLUMN segment_id INTEGER REFERENCES segments (id) ON DELETE SET NULL"));
        session->commit();
        logger.info(QStringLiteral("segment_id column added successfully"));
    }
    // A database from before the counts row (or one whose row was removed): count once, the triggers keep it.
    if (session->scalar(QStringLiteral("SELECT COUNT(*) FROM subscriber_counts")).toLongLong() == 0) {
        // The CASE has no ELSE, so it yields NULL, which COUNT skips. With three subscribers, two
        // consenting and one of those lacking a date, the row is (1, 3, 1). An empty table gives
        // (1, 0, 0), so the next run finds a row and skips this.
        session->execute(QStringLiteral("INSERT INTO subscriber_counts (id, total, consented) SELECT 1, COUNT(*), "
                                        "COUNT(CASE WHEN consent_given = 1 AND consent_date IS NOT NULL THEN 1 END) "
                                        "FROM subscribers"));
        session->commit();
    }
}

void Database::drop_all_tables() {
    logger.warning(QStringLiteral("Dropping all database tables..."));
    std::unique_ptr<Session> session = get_session();
    session->connection().exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    const QStringList tables = SchemaDefinition::table_names();
    // Goes backwards through the list, so the tables named last are dropped first.
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        session->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(*it));
    session->commit();
    session->connection().exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    logger.warning(QStringLiteral("Database tables dropped"));
}

bool Database::verify_connection() {
    try {
        // Taken inside the try so that a bad URL or a file that cannot be opened also ends as
        // false with a log entry.
        std::unique_ptr<Session> session = get_session();
        session->scalar(QStringLiteral("SELECT 1"));
        // Touch the schema so an unreadable or foreign file is noticed too.
        session->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        logger.info(QStringLiteral("Database connection verified"));
        return true;
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Database connection failed: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

} // namespace brevlon
