#include "database/Engine.h"
#include "services/sending/InterruptedSendRecovery.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace brevlon;

class TestApplication : public QObject {
    Q_OBJECT

    // Closes the next modal box, remembering its title and text.
    void dismiss_next_box(QString* title, QString* text) {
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
    }

    void database_failures_end_with_error_box_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "foreign";
        QTest::newRow("other url scheme") << "url";
    }
    void database_failures_end_with_error_box() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("file.db");
        if (kind == "foreign") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
            qputenv("DB_PATH", path.toUtf8());
        } else {
            qputenv("DB_PATH", path.toUtf8());
            qputenv("DATABASE_URL", "mysql://db/app");
        }
        Engine::dispose();
        test::LogCapture logs;
        QString title, text;
        dismiss_next_box(&title, &text);
        QCOMPARE(Application::start(), 1);
        QCOMPARE(title, QStringLiteral("Database Error"));
        QCOMPARE(text, QStringLiteral("Failed to initialize the database.\n\nPlease check the logs for details."));
        QVERIFY(logs.contains("Failed to initialize database: "));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMainWindow*>(w) || !w->isVisible());
        qunsetenv("DATABASE_URL");
        Engine::dispose();
    }

    // A second start on a database that a running instance holds is refused
    // before it touches the file: two windows would send the same campaign.
    void second_instance_is_refused() {
        QTemporaryDir dir;
        const QString path = dir.filePath("app.db");
        qputenv("DB_PATH", path.toUtf8());
        Engine::dispose();
        QVERIFY(Application::initialize_database());
        Engine::dispose();
        auto contents = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = contents();
        QVERIFY(!before.isEmpty());
        InterruptedSendRecovery running(path); // what the first window holds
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
        qputenv("DB_PATH", dir.filePath("nested/app.db").toUtf8());
        Engine::dispose();
        test::LogCapture logs;
        QVERIFY(Application::initialize_database());
        const QString all = logs.joined();
        const QStringList order{"Creating database directory",          "Database configuration validated successfully",
                                "Creating database engine: sqlite:///", "Creating all database tables...",
                                "Database tables created successfully", "Database connection verified",
                                "Database initialized successfully"};
        qsizetype at = 0;
        for (const QString& step : order) {
            const qsizetype found = all.indexOf(step, at);
            QVERIFY2(found >= 0, qPrintable(step));
            at = found;
        }
        Engine::dispose();
    }
};

QTEST_MAIN(TestApplication)
#include "test_application.moc"
