/*
 * Checks application start-up from outside: the identity it sets, where it looks for its database,
 * and how it refuses to start when that database cannot be used. The tests steer it through
 * environment variables, the working folder and files in temporary folders, then call
 * initialize_database() or start() and look at the file, the log and the box shown. The Engine
 * singleton keeps its database between calls, so tests dispose it before choosing another one and
 * again before the temporary folder goes away.
 */
#include "database/Engine.h"
#include "services/sending/InterruptedSendRecovery.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"
#include "ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>
#include <tuple>
#include <unistd.h>

using namespace brevlon;

// Qt Test runs the private slots in the order they are written, all in one process. Environment
// variables therefore carry over from one test to the next, and each test that opens a database
// first sets or clears DB_PATH itself.
class TestApplication : public QObject {
    Q_OBJECT

    // Closes the next modal box, remembering its title and text.
    void dismiss_next_box(QString* title, QString* text) {
        // Has to be armed before the call that opens the box, because that call blocks until the
        // box is closed; the timer then fires inside the box's own event loop. It fires once: if
        // no message box is active after 50 ms, both strings stay empty.
        QTimer::singleShot(50, this, [title, text] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *title = box->windowTitle();
                *text = box->text();
                box->done(QMessageBox::Ok);
            }
        });
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    void identity() {
        Application::configure_application();
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.0.0"));
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Non-Profit Brevlon"));
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QVERIFY(!QApplication::windowIcon().isNull());
        // A non-null icon can still have nothing to draw, so a real 64 by 64 pixmap is asked for
        // as well.
        QVERIFY(!QApplication::windowIcon().pixmap(64, 64).isNull());
    }

    // Started from the desktop menu (working folder $HOME) or from any
    // terminal folder, the application opens the same file; a database at the
    // old relative default is still found where it was.
    void same_database_from_any_folder() {
        QTemporaryDir data_home, first, second, old_style;
        const QByteArray saved_data_home = qgetenv("XDG_DATA_HOME");
        const QString saved_cwd = QDir::currentPath();
        qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
        // With neither variable set, the default location alone decides which file is opened.
        qunsetenv("DB_PATH");
        qunsetenv("DATABASE_URL");
        QStandardPaths::setTestModeEnabled(false); // the real per-user folder, under XDG_DATA_HOME
        Application::set_identity();
        const QString expected = data_home.filePath(QStringLiteral("Velmora/Non-Profit Brevlon/nonprofit_brevlon.db"));

        // Disposing first makes the next start choose its path afresh from the new folder. The
        // engine's path is made absolute while that folder is still current, since a relative path
        // would resolve differently later.
        const auto open_in = [](const QString& folder) {
            Engine::dispose();
            QDir::setCurrent(folder);
            test::LogCapture logs;
            const bool ok = Application::initialize_database();
            const QString path = QFileInfo(Engine::instance().path()).absoluteFilePath();
            const bool logged = logs.contains(QStringLiteral("Using database file: ") + path);
            return std::tuple{ok, path, logged};
        };

        auto [ok1, path1, logged1] = open_in(first.path());
        QVERIFY(ok1);
        QVERIFY(logged1);
        QCOMPARE(path1, expected);
        auto [ok2, path2, logged2] = open_in(second.path());
        QVERIFY(ok2);
        QCOMPARE(path2, expected);
        // Equal paths alone would not show that nothing was left behind, so both starting folders
        // must still be empty.
        QVERIFY(QDir(first.path()).isEmpty() && QDir(second.path()).isEmpty());

        // The per-user file from the first two runs still exists here, so this also shows that
        // data/nonprofit_brevlon.db below the working folder wins over it.
        QVERIFY(QDir(old_style.path()).mkpath(QStringLiteral("data")));
        QFile::copy(expected, old_style.filePath(QStringLiteral("data/nonprofit_brevlon.db")));
        auto [ok3, path3, logged3] = open_in(old_style.path());
        QVERIFY(ok3);
        QCOMPARE(path3, old_style.filePath(QStringLiteral("data/nonprofit_brevlon.db")));

        // The engine lets go of its file and the process leaves the temporary folder before the
        // QTemporaryDir objects remove their folders at the end of the scope.
        Engine::dispose();
        QDir::setCurrent(saved_cwd);
        qputenv("XDG_DATA_HOME", saved_data_home);
        QStandardPaths::setTestModeEnabled(true);
    }

    // Each ends start-up with the error box naming the cause, and the file
    // as it was (no tables added, no journal mode changed).
    void database_failures_end_with_error_box_data() {
        // "kind" picks the set-up branch in the test; "cause" is the text that must directly
        // follow the fixed first sentence of the box.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("not a database") << "garbage"
                                        << "This file is not a database of this application: ";
        QTest::newRow("other url scheme") << "url"
                                          << "Unsupported database URL";
        QTest::newRow("in memory") << "memory"
                                   << "An in-memory database keeps nothing";
        QTest::newRow("options in the address") << "options"
                                                << "The database address carries options (\"?mode=ro\")";
        QTest::newRow("another program's file") << "foreign"
                                                << "This file belongs to another program";
        QTest::newRow("read-only file") << "readonly"
                                        << "The database file is read-only";
    }
    void database_failures_end_with_error_box() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        if (kind == "readonly" && ::geteuid() == 0)
            QSKIP("file permissions do not bind root");
        QTemporaryDir dir;
        const QString path = dir.filePath("file.db");
        // Set for every row, including those that also set DATABASE_URL. Those rows expect an
        // error about the URL, so the URL has to take precedence over this path.
        qputenv("DB_PATH", path.toUtf8());
        if (kind == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (kind == "url") {
            qputenv("DATABASE_URL", "mysql://db/app");
        } else if (kind == "memory") {
            qputenv("DATABASE_URL", "sqlite:///:memory:");
        } else if (kind == "options") {
            qputenv("DATABASE_URL", ("sqlite:///" + path + "?mode=ro").toUtf8());
        } else if (kind == "foreign") {
            // A valid SQLite file, so it passes as a database and can only be refused for the
            // tables it holds.
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(
                sqlite3_exec(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)", nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
        } else if (kind == "readonly") {
            // Only a file the application made itself leaves the missing write permission as the
            // single reason to refuse it. The engine is closed before the permissions change.
            QVERIFY(Application::initialize_database());
            Engine::dispose();
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        // A file that cannot be opened reads as empty. In the rows that never create one, the
        // later comparisons thus show that start() did not create it either.
        const auto contents = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = contents();
        const QStringList files_before = QDir(dir.path()).entryList(QDir::Files);
        Engine::dispose();
        test::LogCapture logs;
        QString title, text;
        dismiss_next_box(&title, &text);
        QCOMPARE(Application::start(), 1);
        QCOMPARE(title, QStringLiteral("Database Error"));
        QVERIFY2(text.startsWith(QStringLiteral("Failed to initialize the database.\n\n") + cause), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Details are in the log")), qPrintable(text));
        QVERIFY(logs.contains("Failed to initialize database: "));
        QCOMPARE(contents(), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files_before);
        // A failed start must not leave a usable main window behind the error box.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMainWindow*>(w) || !w->isVisible());
        // Left set, it would override DB_PATH in the rows and tests that follow.
        qunsetenv("DATABASE_URL");
        Engine::dispose();
    }

    // "~" in the path is the user's home folder, as a shell would read it.
    void home_folder_in_the_path() {
        QTemporaryDir home;
        const QByteArray saved_home = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("DB_PATH", "~/brevlon/app.db");
        Engine::dispose();
        const bool ok = Application::initialize_database();
        Engine::dispose();
        // HOME is put back before the checks, because a failing QVERIFY returns at once and would
        // leave the temporary folder as home for later tests.
        qputenv("HOME", saved_home);
        QVERIFY(ok);
        QVERIFY(QFileInfo::exists(home.filePath("brevlon/app.db")));
        // A path taken literally would have made a folder named "~" in the working folder.
        QVERIFY(!QFileInfo::exists(QStringLiteral("~")));
    }

    // A second start on a database that a running instance holds is refused
    // before it touches the file: two windows would send the same campaign.
    void second_instance_is_refused() {
        QTemporaryDir dir;
        const QString path = dir.filePath("app.db");
        qputenv("DB_PATH", path.toUtf8());
        Engine::dispose();
        // Creates a complete database and closes it, so that the claim is the only thing that can
        // stop the second start.
        QVERIFY(Application::initialize_database());
        Engine::dispose();
        auto contents = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = contents();
        QVERIFY(!before.isEmpty());
        InterruptedSendRecovery running(path); // what the first window holds
        // The claim is held by a local object that lives to the end of the test, so it is still in
        // force while start() runs.
        QVERIFY(running.claim());

        QString title, text;
        dismiss_next_box(&title, &text);
        QCOMPARE(Application::start(), 1);
        QCOMPARE(title, QStringLiteral("Database Error"));
        QVERIFY2(text.startsWith(QStringLiteral("This database is already open in another window:\n")),
                 qPrintable(text));
        QCOMPARE(contents(), before);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMainWindow*>(w) || !w->isVisible());
        Engine::dispose();
    }

    void initialize_database_logs_each_step() {
        QTemporaryDir dir;
        // The folder "nested" does not exist yet; otherwise the step that creates the directory
        // would have nothing to do.
        qputenv("DB_PATH", dir.filePath("nested/app.db").toUtf8());
        Engine::dispose();
        test::LogCapture logs;
        QVERIFY(Application::initialize_database());
        const QString all = logs.joined();
        const QStringList order{"Creating database directory",          "Database configuration validated successfully",
                                "Creating database engine: sqlite:///", "Creating all database tables...",
                                "Database tables created successfully", "Database connection verified",
                                "Database initialized successfully"};
        // Each search begins where the previous step was found, which checks the order and not
        // just the presence. If one step is found at 120, the next must appear at 120 or later;
        // other log lines may stand between them.
        qsizetype at = 0;
        for (const QString& step : order) {
            const qsizetype found = all.indexOf(step, at);
            QVERIFY2(found >= 0, qPrintable(step));
            at = found;
        }
        Engine::dispose();
    }
};

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestApplication)
#include "test_application.moc"
