/*
 * Checks the text form in which dates are stored, running each table row through to_db_text and
 * back through from_db_text.
 */
#include "utils/DateTimeText.h"

#include <QTimeZone>
#include <QtTest>

using namespace brevlon;

class TestDateTimeText : public QObject {
    Q_OBJECT

  private slots:
    void stored_form_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds") << QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4, 21), QTimeZone::utc())
                                      << "2024-03-09 07:05:04.021000";
        QTest::newRow("midnight") << QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc())
                                  << "2000-01-01 00:00:00.000000";
        // The zone is 3600 seconds ahead of UTC, so 23:30:59 is stored as 22:30:59.
        QTest::newRow("another zone is stored as UTC")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 30, 59, 999), QTimeZone(3600)) << "2024-12-31 22:30:59.999000";
        QTest::newRow("year before 1000")
            << QDateTime(QDate(999, 2, 3), QTime(4, 5, 6), QTimeZone::utc()) << "0999-02-03 04:05:06.000000";
    }

    void stored_form() {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(to_db_text(value), text);
        // The text names no zone, so from_db_text has to read it as UTC to give back the same
        // instant whatever the machine's own zone.
        QCOMPARE(from_db_text(text), std::optional<QDateTime>(value.toUTC()));
    }
};

QTEST_GUILESS_MAIN(TestDateTimeText)
#include "test_date_time_text.moc"
