/*
 * Checks logging from configuration to file, and the date text helpers alongside it. LoggingConfig
 * takes its level and paths from arguments or the environment, Logger passes messages to the
 * handlers registered with it, and RotatingFileLogHandler writes them to disk. Handlers and the
 * root level are shared by the whole process, so the tests clear the handlers before and after
 * each run.
 */
#include "utils/DateTimeText.h"
#include "utils/Logger.h"
#include "utils/LoggingConfig.h"
#include "utils/RotatingFileLogHandler.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace brevlon;

class TestLogging : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        // One test sets these variables for the whole process, so they are removed here before the
        // next test or data row.
        qunsetenv("LOG_LEVEL");
        qunsetenv("APP_DEBUG");
        Logger::clear_handlers();
    }
    void cleanup() { Logger::clear_handlers(); }

    void level_names_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::newRow("debug lower") << "debug" << int(LogLevel::Debug) << "DEBUG";
        QTest::newRow("warning") << "Warning" << int(LogLevel::Warning) << "WARNING";
        // Only the level falls back; the name still shows what was given, in capitals.
        QTest::newRow("unknown falls back to info") << "verbose" << int(LogLevel::Info) << "VERBOSE";
    }
    void level_names() {
        QFETCH(QString, given);
        QFETCH(int, level);
        QFETCH(QString, name);
        QTemporaryDir dir;
        LoggingConfig config(given, dir.path());
        QCOMPARE(int(config.log_level()), level);
        QCOMPARE(config.log_level_name(), name);
    }

    void defaults_come_from_environment() {
        QTemporaryDir dir;
        // The default log path is relative, so the current directory decides where the file lands.
        // Moving into the temporary folder keeps it out of the source or build tree.
        QDir::setCurrent(dir.path());
        qputenv("LOG_LEVEL", "error");
        qputenv("APP_DEBUG", "TRUE");
        LoggingConfig config;
        QCOMPARE(config.log_level_name(), QStringLiteral("ERROR"));
        QVERIFY(config.is_debug());
        QCOMPARE(config.log_file_path(), QStringLiteral("logs/nonprofit_brevlon.log"));
        config.configure_root_logger();
        // This info line must reach the file although LOG_LEVEL says "error", because APP_DEBUG is
        // on.
        Logger::module("tests").info("hello");
        QVERIFY(QFile::exists(dir.filePath("logs/nonprofit_brevlon.log")));
        QFile file(dir.filePath("logs/nonprofit_brevlon.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(file.readAll()).trimmed();
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - brevlon_app.tests - INFO - hello$")
                     .match(line)
                     .hasMatch(),
                 qPrintable(line));
    }

    void file_rotates_before_reaching_the_limit() {
        QTemporaryDir dir;
        const QString path = dir.filePath("app.log");
        auto handler = std::make_shared<RotatingFileLogHandler>(path, 200, 5);
        Logger::set_root_level(LogLevel::Debug);
        Logger::add_handler(handler);
        const Logger logger("x");
        const QString msg(60, QLatin1Char('m'));
        // The 40 messages come to 2470 characters even without their prefixes, while the file and
        // five backups of under 200 bytes each hold less than 1200. All backups are therefore
        // filled and the oldest lines dropped.
        for (int i = 0; i < 40; ++i)
            logger.info(msg + QString::number(i));
        Logger::clear_handlers();
        for (int i = 1; i <= 5; ++i)
            QVERIFY2(QFile::exists(path + "." + QString::number(i)), qPrintable(QString::number(i)));
        QVERIFY(!QFile::exists(path + ".6"));
        for (const QString& p : {path, path + ".1", path + ".5"})
            QVERIFY(QFileInfo(p).size() < 200);
        // .1 holds lines newer than .2
        QFile newer(path + ".1"), older(path + ".2");
        QVERIFY(newer.open(QIODevice::ReadOnly) && older.open(QIODevice::ReadOnly));
        // Takes the text after the last "m" in the file, which is the counter of its final
        // message: "...mmm39" gives 39.
        const auto last_number = [](QFile& f) {
            const QString text = QString::fromUtf8(f.readAll()).trimmed();
            return text.section(QLatin1Char('m'), -1).toInt();
        };
        QVERIFY(last_number(newer) > last_number(older));
    }

    void lines_from_threads_never_interleave() {
        QTemporaryDir dir;
        const QString path = dir.filePath("threads.log");
        Logger::set_root_level(LogLevel::Debug);
        // With both limits at 0, all the lines are expected in this one file, so the count below
        // can be exact.
        Logger::add_handler(std::make_shared<RotatingFileLogHandler>(path, 0, 0));
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop changes it while the threads are running.
            threads << QThread::create([t] {
                const Logger logger(QStringLiteral("t%1").arg(t));
                for (int i = 0; i < 300; ++i)
                    logger.info(QString(50, QChar('a' + t)));
            });
            threads.back()->start();
        }
        for (QThread* th : threads) {
            // A thread must have ended before its object is deleted, and all of them must be done
            // before the file is read.
            th->wait();
            delete th;
        }
        Logger::clear_handlers();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1200);
        // The back-reference asks for the first letter 49 more times, 50 in all, so a line with
        // another thread's letters mixed in does not match.
        static const QRegularExpression whole("^.* - t(\\d) - INFO - ([a-d])\\2{49}$");
        for (const QString& line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
    }

    void date_text_round_trip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("iso");
        // QDateTime keeps milliseconds, so .123456 comes back as .123000. The rows below show that
        // the ISO form drops a zero fraction while the stored form keeps it.
        QTest::newRow("micro") << "2025-12-23 14:05:09.123456"
                               << "2025-12-23 14:05:09.123000"
                               << "2025-12-23T14:05:09.123000";
        QTest::newRow("no fraction") << "2025-12-23 14:05:09"
                                     << "2025-12-23 14:05:09.000000"
                                     << "2025-12-23T14:05:09";
        QTest::newRow("T separator") << "2025-01-02T03:04:05"
                                     << "2025-01-02 03:04:05.000000"
                                     << "2025-01-02T03:04:05";
    }
    void date_text_round_trip() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QString, iso);
        const auto parsed = from_db_text(text);
        QVERIFY(parsed);
        QCOMPARE(to_db_text(*parsed), stored);
        QCOMPARE(to_iso_text(*parsed), iso);
    }
    void date_text_rejects_garbage() {
        QVERIFY(!from_db_text("yesterday"));
        // The shape is right, but there is no month 13 or day 40, so the values have to be checked
        // as well.
        QVERIFY(!from_db_text("2025-13-40 10:00:00"));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
