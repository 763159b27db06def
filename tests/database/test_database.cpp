/*
 * Exercises the database layer from configuration to teardown: where the file is found, which URLs
 * are accepted, how tables are created and upgraded, and how sessions commit, roll back and report
 * errors. Settings come from environment variables and the engine is shared by the whole process,
 * so tests that choose their own file set the variables first and then dispose of the engine to
 * make the next use read them. Other tests take a ready-made TestDatabase.
 */
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/DatabaseError.h"
#include "database/Engine.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "utils/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace brevlon;

namespace {

// Sorting by name makes two snapshots comparable. The sqlite_ filter drops SQLite's own entries,
// among them the automatic indexes, which have no SQL text.
QStringList schema_entries(Session& s) {
    QStringList out;
    Statement st = s.query("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    while (st.next())
        out << st.text(0) + ":" + st.text(1) + ":" + st.text(2);
    return out;
}

QByteArray file_hash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Does not commit. Callers rely on this to test what happens to pending work, so a commit added
// here would break the rollback tests. Columns not listed, such as name, stay NULL.
void insert_subscriber(Session& s, const QString& email) {
    s.execute("INSERT INTO subscribers (created_at, updated_at, email, consent_given) VALUES (?, ?, ?, 0)",
              {"2025-01-01 00:00:00.000000", "2025-01-01 00:00:00.000000", email});
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function. Environment variables last for the whole
    // process, so without it a DB_PATH set by one test would reach the next.
    void init() {
        qunsetenv("DB_PATH");
        qunsetenv("DATABASE_URL");
        qunsetenv("TEST_DB_PATH");
        qunsetenv("LOG_LEVEL");
    }

    void config_defaults_and_env_file() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("a/b");
        QFile env(dir.filePath(".env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        // Covers three line forms: a comment is skipped, a plain value is taken as written, and
        // quotes around a value are removed, so "t.db" in quotes becomes t.db.
        env.write("# comment\nDB_PATH=from_file.db\nTEST_DB_PATH=\"t.db\"\n");
        env.close();
        // The working folder is two levels below the .env file, so the file is found only if the
        // search climbs through the parent folders.
        QDir::setCurrent(dir.filePath("a/b"));
        {
            DatabaseConfig config; // found by searching upward
            QCOMPARE(config.db_path(), QStringLiteral("from_file.db"));
            QCOMPARE(config.test_db_path(), QStringLiteral("t.db"));
            QCOMPARE(config.database_url(), QStringLiteral("sqlite:///from_file.db"));
        }
        qunsetenv("DB_PATH");
        // The .env file above the working folder still says from_file.db, so this shows that a
        // variable already set in the environment wins.
        qputenv("DB_PATH", "from_env.db");
        QCOMPARE(DatabaseConfig().db_path(), QStringLiteral("from_env.db"));
        qunsetenv("DB_PATH");
        qunsetenv("TEST_DB_PATH");
        QDir::setCurrent(QDir::tempPath());
        QTemporaryDir empty;
        // Moves out of the tree that holds the .env file, into an empty folder with neither
        // settings nor a data folder.
        QDir::setCurrent(empty.path());
        QTemporaryDir data_home;
        const QByteArray saved_data_home = qgetenv("XDG_DATA_HOME");
        // Points the per-user data folder at a temporary one, so the test does not create or find
        // anything in the real one.
        qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
        DatabaseConfig defaults(empty.filePath("missing.env"));
        // Not relative to the working folder: the per-user data folder.
        QCOMPARE(defaults.db_path(), QDir(AppPaths::data_dir()).filePath("nonprofit_brevlon.db"));
        QVERIFY(defaults.db_path().startsWith(data_home.path() + "/"));
        // validate() also creates the missing parent folder, so it has to run before the folder is
        // checked on the next line.
        QVERIFY(defaults.validate());
        QVERIFY(QFileInfo(defaults.db_path()).dir().exists());
        QVERIFY(!QDir(empty.filePath("data")).exists());
        // A database at the old relative default is still the one opened.
        QVERIFY(QDir(empty.path()).mkpath("data"));
        // An empty file is enough, because at this stage only its presence at
        // data/nonprofit_brevlon.db decides the path; nothing opens it as a database.
        QFile old(empty.filePath("data/nonprofit_brevlon.db"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QCOMPARE(DatabaseConfig(empty.filePath("missing.env")).db_path(), old.fileName());
        qputenv("XDG_DATA_HOME", saved_data_home);
    }

    void database_url_is_used_unchanged() {
        QTemporaryDir dir;
        qputenv("DB_PATH", dir.filePath("sub/app.db").toUtf8());
        qputenv("DATABASE_URL", QByteArray("sqlite:///") + dir.filePath("other.db").toUtf8());
        DatabaseConfig config;
        QCOMPARE(config.database_url(), "sqlite:///" + dir.filePath("other.db"));
        // DB_PATH still matters to validate(), which creates its folder "sub", although the engine
        // opens other.db from DATABASE_URL.
        QVERIFY(config.validate());
        QVERIFY(QDir(dir.filePath("sub")).exists());
        // Dropping the current engine makes instance() build a new one from the variables set
        // above. The second dispose lets go of the file before the temporary folder is removed.
        Engine::dispose();
        QCOMPARE(Engine::instance().path(), dir.filePath("other.db"));
        Engine::dispose();
    }

    void non_sqlite_url_is_refused() {
        qputenv("DATABASE_URL", "postgresql://user:secret@db/app");
        Engine::dispose();
        try {
            Engine::instance();
            QFAIL("expected a refusal");
        } catch (const DatabaseError& e) {
            // The URL contains a password, and the error text may end up in logs or on screen, so
            // it must not be repeated there.
            QVERIFY(!e.message().contains("secret"));
        }
        qunsetenv("DATABASE_URL");
        Engine::dispose();
    }

    void create_all_tables_is_idempotent() {
        test::TestDatabase db;
        // The tables exist already at this point, so this snapshot is compared with the one after
        // a second creation. The snapshot includes the SQL text, so a changed definition would
        // show up too.
        const QStringList first = schema_entries(db.session());
        for (const QString& table : Database::table_names())
            QVERIFY2(first.join('\n').contains("table:" + table + ":"), qPrintable(table));
        Database::create_all_tables();
        QCOMPARE(schema_entries(db.session()), first);
    }

    void upgrade_adds_missing_columns_and_keeps_rows() {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.db");
        qputenv("DB_PATH", path.toUtf8());
        Engine::dispose();
        {
            auto s = Database::get_session();
            // Builds tables without tags on subscribers and without content_data and segment_id on
            // campaigns, each with one row that has to survive the upgrade. The enclosing scope
            // closes the session before the upgrade starts.
            s->execute("CREATE TABLE subscribers (id INTEGER NOT NULL, created_at DATETIME NOT NULL, updated_at "
                       "DATETIME NOT NULL, email VARCHAR(255) NOT NULL, name VARCHAR(255), consent_given BOOLEAN NOT "
                       "NULL, consent_date DATETIME, PRIMARY KEY (id))");
            s->execute("CREATE TABLE campaigns (id INTEGER NOT NULL, created_at DATETIME NOT NULL, updated_at "
                       "DATETIME NOT NULL, name VARCHAR(255) NOT NULL, subject VARCHAR(998) NOT NULL, body TEXT NOT "
                       "NULL, sendgrid_template_id VARCHAR(100), template_id INTEGER, from_email VARCHAR(255), "
                       "from_name VARCHAR(255), scheduled_for DATETIME, sent_at DATETIME, status VARCHAR(20) NOT "
                       "NULL, PRIMARY KEY (id))");
            insert_subscriber(*s, "old@example.org");
            s->execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status) VALUES "
                       "('2025-01-01 00:00:00', '2025-01-01 00:00:00', 'c', 's', 'b', 'draft')");
            s->commit();
        }
        test::LogCapture logs;
        Database::create_all_tables();
        QVERIFY(logs.contains("Adding content_data column to campaigns table..."));
        QVERIFY(logs.contains("tags column added successfully"));
        QVERIFY(logs.contains("segment_id column added successfully"));
        auto s = Database::get_session();
        // Existing rows are kept and hold NULL in the added columns, so code reading them has to
        // accept NULL there.
        QCOMPARE(s->scalar("SELECT count(*) FROM subscribers WHERE email = 'old@example.org' AND tags IS NULL").toInt(),
                 1);
        QCOMPARE(s->scalar("SELECT count(*) FROM campaigns WHERE content_data IS NULL AND segment_id IS NULL").toInt(),
                 1);
        // With the earlier messages cleared, a second run must not log "Adding", which shows that
        // a column already present is not added again.
        logs.clear();
        Database::create_all_tables();
        QVERIFY(!logs.contains("Adding"));
        // The session is released before the engine it was opened from, and both before the
        // temporary folder goes.
        s.reset();
        Engine::dispose();
    }

    // SQLite switches foreign key enforcement on per connection, and by default it is off.
    // Checking only the first connection would miss one opened later without the setting.
    void foreign_keys_cascade_on_every_connection() {
        test::TestDatabase db;
        insert_subscriber(db.session(), "a@example.org");
        db.session().execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status) VALUES "
                             "('2025-01-01 00:00:00', '2025-01-01 00:00:00', 'c', 's', 'b', 'draft')");
        db.session().execute("INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, status, "
                             "timestamp) VALUES ('2025-01-01 00:00:00', '2025-01-01 00:00:00', 1, 1, 'queued', "
                             "'2025-01-01 00:00:00')");
        // Another connection sees only committed rows, and an open write transaction here would
        // block its delete.
        db.session().commit();
        // A second connection on another thread also enforces the rules.
        QThread* worker = QThread::create([] {
            auto s = Database::get_session();
            s->execute("DELETE FROM subscribers WHERE id = 1");
            s->commit();
        });
        worker->start();
        // Waits for the delete to be committed before counting. Deleting subscriber 1 must take
        // its delivery log along through the cascade.
        worker->wait();
        delete worker;
        QCOMPARE(db.session().scalar("SELECT count(*) FROM delivery_logs").toInt(), 0);
    }

    void constraint_errors_reach_the_caller_and_session_recovers() {
        test::TestDatabase db;
        Session& s = db.session();
        insert_subscriber(s, "dup@example.org");
        s.commit();
        try {
            insert_subscriber(s, "dup@example.org");
            QFAIL("unique violation expected");
        } catch (const DatabaseError& e) {
            QVERIFY(e.is_unique());
        }
        // Ends the transaction in which the insert failed, so the next statement starts a new one.
        // The committed first row is not affected.
        s.rollback();
        try {
            // No campaign or subscriber has id 999. The 'x' timestamps are accepted because SQLite
            // does not enforce the DATETIME type, so the foreign keys are what fails.
            s.execute("INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, status, "
                      "timestamp) VALUES ('x', 'x', 999, 999, 'queued', 'x')");
            QFAIL("foreign key violation expected");
        } catch (const DatabaseError& e) {
            QVERIFY(e.is_foreign_key());
        }
        s.rollback();
        insert_subscriber(s, "next@example.org");
        s.commit();
        QCOMPARE(s.scalar("SELECT count(*) FROM subscribers").toInt(), 2);
    }

    void session_scope_commits_or_rolls_back() {
        test::TestDatabase db;
        Database::session_scope([](Session& s) { insert_subscriber(s, "kept@example.org"); });
        // The exception must undo the insert and still reach the caller with its type unchanged.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Database::session_scope([](Session& s) {
                                     insert_subscriber(s, "lost@example.org");
                                     throw std::runtime_error("boom");
                                 }));
        // The joined list equals the one kept address only if the first scope committed and the
        // second rolled back, so a single comparison checks both.
        QCOMPARE(db.session().scalar("SELECT group_concat(email) FROM subscribers").toString(),
                 QStringLiteral("kept@example.org"));
    }

    void closing_rolls_back_uncommitted_work() {
        test::TestDatabase db;
        {
            auto s = db.new_session();
            // The session is destroyed at the end of this scope without a commit, and its pending
            // insert must vanish with it.
            insert_subscriber(*s, "gone@example.org");
        }
        QCOMPARE(db.session().scalar("SELECT count(*) FROM subscribers").toInt(), 0);
    }

    void statements_are_logged_with_values_at_debug() {
        QTemporaryDir dir;
        qputenv("DB_PATH", dir.filePath("dbg.db").toUtf8());
        // The level is set before the engine is disposed of, so that the new engine starts with
        // it.
        qputenv("LOG_LEVEL", "debug");
        Engine::dispose();
        test::LogCapture logs;
        Database::create_all_tables();
        auto s = Database::get_session();
        insert_subscriber(*s, "traced@example.org");
        // The address in quotes can only match if the log shows the bound value inside the
        // statement rather than a question mark.
        QVERIFY(logs.contains("'traced@example.org'"));
        s.reset();
        qunsetenv("LOG_LEVEL");
        Engine::dispose();
    }

    void foreign_file_is_refused_and_left_unchanged() {
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.db");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text is 43 bytes long, repeated to 8600, so SQLite finds a full header that it must
        // reject. An empty file would not do, since SQLite accepts one as a new database.
        f.write(QByteArray("This is a plain text file, not a database.\n").repeated(200));
        f.close();
        const QByteArray before = file_hash(path);
        qputenv("DB_PATH", path.toUtf8());
        Engine::dispose();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database::create_all_tables());
        // The same failure is reported in two ways: creating tables throws, while
        // verify_connection() returns false.
        QVERIFY(!Database::verify_connection());
        // An unchanged hash and no -wal file show that nothing was written, not even a journal
        // mode change, before the file was refused.
        QCOMPARE(file_hash(path), before);
        QVERIFY(!QFile::exists(path + "-wal"));
        Engine::dispose();
    }

    void unwritable_directory_fails_validation() {
        if (geteuid() == 0)
            QSKIP("root can write anywhere; permission checks do not apply");
        QTemporaryDir dir;
        // The folder can be listed and entered but not written to, so creating "sub" inside it has
        // to fail.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        qputenv("DB_PATH", dir.filePath("sub/app.db").toUtf8());
        test::LogCapture logs;
        QVERIFY(!DatabaseConfig().validate());
        QVERIFY(logs.contains("Cannot create database directory: permission denied"));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void drop_all_tables_removes_everything() {
        test::TestDatabase db;
        Database::drop_all_tables();
        // Counts SQLite's internal tables as well, so zero means that no table of either kind is
        // left.
        QCOMPARE(db.session().scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table'").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
