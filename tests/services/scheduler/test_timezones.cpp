/*
 * Checks the time zone functions: zone validity, conversion between wall-clock time and UTC,
 * display text, recurrence dates and the zone catalogue. Two helpers turn short strings into
 * UTC-marked values and back, so the tables can be read as plain times. The mark has two meanings:
 * convert_to_utc takes the digits as wall-clock time in the named zone, while convert_from_utc and
 * get_next_occurrence take the value as a real UTC instant. Dates are chosen around clock changes
 * and month ends, where naive arithmetic goes wrong.
 */
#include "models/ValidationError.h"
#include "services/scheduler/TimezoneCatalog.h"
#include "services/scheduler/Timezones.h"
#include "support/LogCapture.h"

#include <QTest>

using namespace brevlon;
using namespace brevlon::timezones;

namespace {

// Parsing yields a local-time value; setTimeSpec then relabels it as UTC without moving the
// digits, so "09:00" stays 09:00 whatever zone the machine is in.
QDateTime at(const QString& text) {
    QDateTime value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    value.setTimeSpec(Qt::UTC);
    return value;
}

// Drops seconds and zone, so a comparison sees just the date, hour and minute in the value's own
// zone.
QString text(const QDateTime& value) {
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

class TestTimezones : public QObject {
    Q_OBJECT

  private slots:
    void validity_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("utc") << "UTC" << true;
        // Lord Howe Island is a real zone with a half-hour summer change, used again in the
        // conversion rows below.
        QTest::newRow("iana") << "Australia/Lord_Howe" << true;
        QTest::newRow("unknown") << "Mars/Olympus_Mons" << false;
        QTest::newRow("empty") << "" << false;
        // QTimeZone can itself be built from an offset id like this one, so the validity rule here
        // is narrower than what Qt accepts.
        QTest::newRow("offset style") << "UTC+05:00" << false;
        QTest::newRow("gmt offset style") << "GMT-03:00" << false;
        QTest::newRow("longer than the column") << QString(51, QLatin1Char('A')) << false;
    }
    void validity() {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(is_valid_timezone(id), valid);
    }

    // An unknown zone makes conversions and zone lookup throw, as a wrong instant would be worse
    // than none. Display does not throw: it shows the time unchanged, labelled UTC.
    void invalid_zone_fails_conversions_but_not_display() {
        try {
            convert_to_utc(at("2025-01-01 09:00"), QStringLiteral("Nowhere/Town"));
            // Reached when nothing was thrown; without it a silent success would pass the test.
            QFAIL("no failure");
        } catch (const ValidationError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid timezone: Nowhere/Town"));
        }
        QVERIFY_THROWS_EXCEPTION(ValidationError, convert_from_utc(at("2025-01-01 09:00"), QStringLiteral("X/Y")));
        QVERIFY_THROWS_EXCEPTION(ValidationError, get_timezone_info(QStringLiteral("X/Y")));
        QCOMPARE(format_datetime_for_display(at("2025-01-01 09:00"), QStringLiteral("X/Y")),
                 QStringLiteral("2025-01-01 09:00 UTC"));
    }

    // Wall-clock to UTC around each zone's changes: a repeated time takes its
    // earlier instant, a skipped one the offset from before the change.
    void wall_clock_to_utc_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("utc");
        // Winter time is UTC-5, so 09:00 becomes 14:00.
        QTest::newRow("new york winter") << "America/New_York"
                                         << "2025-01-15 09:00"
                                         << "2025-01-15 14:00";
        // Clocks jump from 02:00 to 03:00, so 02:30 does not exist. The offset from before the
        // jump, UTC-5, gives 07:30.
        QTest::newRow("new york skipped") << "America/New_York"
                                          << "2024-03-10 02:30"
                                          << "2024-03-10 07:30";
        // 01:30 happens twice, at 05:30 and 06:30 UTC. The earlier one, still on UTC-4, is
        // expected.
        QTest::newRow("new york repeated") << "America/New_York"
                                           << "2024-11-03 01:30"
                                           << "2024-11-03 05:30";
        // An hour later there is no ambiguity left: the zone is back on UTC-5, so 02:30 is 07:30
        // UTC.
        QTest::newRow("new york after repeat") << "America/New_York"
                                               << "2024-11-03 02:30"
                                               << "2024-11-03 07:30";
        // The offset before the change is zero, so the skipped 01:30 keeps its digits.
        QTest::newRow("london skipped") << "Europe/London"
                                        << "2025-03-30 01:30"
                                        << "2025-03-30 01:30";
        // The first 01:30 is still on summer time, UTC+1, hence 00:30.
        QTest::newRow("london repeated") << "Europe/London"
                                         << "2025-10-26 01:30"
                                         << "2025-10-26 00:30";
        // Lord Howe moves by half an hour: 02:00 -> 02:30 in October, back at 02:00 in April.
        QTest::newRow("lord howe skipped") << "Australia/Lord_Howe"
                                           << "2025-10-05 02:15"
                                           << "2025-10-04 15:45";
        // Summer time is UTC+11 and standard time UTC+10:30, so 01:30 to 02:00 repeats. The
        // earlier 01:45 less eleven hours is 14:45 on the day before. The skipped time above uses
        // the 10:30 offset instead: 02:15 becomes 15:45.
        QTest::newRow("lord howe repeated") << "Australia/Lord_Howe"
                                            << "2025-04-06 01:45"
                                            << "2025-04-05 14:45";
        QTest::newRow("lord howe summer") << "Australia/Lord_Howe"
                                          << "2025-01-10 12:00"
                                          << "2025-01-10 01:00";
    }
    void wall_clock_to_utc() {
        QFETCH(QString, zone);
        QFETCH(QString, local);
        QFETCH(QString, utc);
        QCOMPARE(text(convert_to_utc(at(local), zone)), utc);
    }

    // A value that carries a real zone is already a fixed instant: 09:00 in Tokyo, UTC+9, is
    // midnight UTC. Had the New York identifier been applied to the digits, the result would be
    // 13:00.
    void value_with_zone_ignores_the_identifier() {
        const QDateTime tokyo(QDate(2025, 6, 1), QTime(9, 0), QTimeZone("Asia/Tokyo"));
        QCOMPARE(text(convert_to_utc(tokyo, QStringLiteral("America/New_York"))), QStringLiteral("2025-06-01 00:00"));
    }

    void utc_to_wall_clock_and_display() {
        QCOMPARE(text(convert_from_utc(at("2025-07-01 12:00"), QStringLiteral("Europe/London"))),
                 QStringLiteral("2025-07-01 13:00"));
        QCOMPARE(format_datetime_for_display(at("2025-01-15 14:00"), QStringLiteral("America/New_York")),
                 QStringLiteral("2025-01-15 09:00 EST"));
        // With false and true as the last two arguments, the zone suffix disappears and seconds
        // are shown; the defaults do the opposite.
        QCOMPARE(format_datetime_for_display(at("2025-07-01 12:00"), QStringLiteral("Europe/London"), false, true),
                 QStringLiteral("2025-07-01 13:00:00"));
        QCOMPARE(format_datetime_for_display(at("2025-07-01 12:00"), QStringLiteral("UTC")),
                 QStringLiteral("2025-07-01 12:00 UTC"));
    }

    // Both times in a row are UTC. What a recurrence keeps is the wall-clock time in the zone, so
    // the UTC hour may shift between them.
    void next_occurrence_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("recurrence");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        // January 31 has no counterpart in February, so the last day, the 28th, is taken. 14:00
        // UTC is 09:00 local on both dates.
        QTest::newRow("monthly clamps to february") << "America/New_York"
                                                    << "monthly"
                                                    << "2025-01-31 14:00"
                                                    << "2025-02-28 14:00";
        // 09:00 local is 14:00 UTC in February but 13:00 UTC on March 28, after summer time has
        // begun.
        QTest::newRow("monthly keeps local time into dst") << "America/New_York"
                                                           << "monthly"
                                                           << "2025-02-28 14:00"
                                                           << "2025-03-28 13:00";
        QTest::newRow("leap february") << "UTC"
                                       << "monthly"
                                       << "2024-01-31 09:00"
                                       << "2024-02-29 09:00";
        // 2100 divides by 100 but not by 400, so it is no leap year and February ends on the 28th.
        QTest::newRow("no leap in 2100") << "UTC"
                                         << "monthly"
                                         << "2100-01-31 09:00"
                                         << "2100-02-28 09:00";
        QTest::newRow("december to january") << "UTC"
                                             << "monthly"
                                             << "2025-12-15 09:00"
                                             << "2026-01-15 09:00";
        // Less than 24 hours pass between the two: 09:00 in London is 09:00 UTC on the 29th and
        // 08:00 UTC on the 30th.
        QTest::newRow("daily across london summer time") << "Europe/London"
                                                         << "daily"
                                                         << "2025-03-29 09:00"
                                                         << "2025-03-30 08:00";
        // 09:00 in Berlin is 08:00 UTC before the change and 07:00 UTC a week later.
        QTest::newRow("weekly berlin") << "Europe/Berlin"
                                       << "weekly"
                                       << "2025-03-24 08:00"
                                       << "2025-03-31 07:00";
        QTest::newRow("biweekly") << "UTC"
                                  << "biweekly"
                                  << "2025-01-01 09:00"
                                  << "2025-01-15 09:00";
    }
    void next_occurrence() {
        QFETCH(QString, zone);
        QFETCH(QString, recurrence);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QCOMPARE(text(get_next_occurrence(at(previous), recurrence, zone)), next);
    }

    // A one-time schedule has no next date, so asking for one is an error rather than an empty
    // result.
    void once_is_not_a_recurrence() {
        try {
            get_next_occurrence(at("2025-01-01 09:00"), QStringLiteral("once"), QStringLiteral("UTC"));
            QFAIL("no failure");
        } catch (const ValidationError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid recurrence type: once"));
        }
    }

    // Counted from the anchor, a series keeps the 31st and its 02:30.
    void series_from_anchor_does_not_drift() {
        const QDateTime jan31 = convert_to_utc(at("2025-01-31 09:00"), QStringLiteral("America/New_York"));
        QStringList months;
        // The index counts from the anchor, not from the previous result. Stepping month by month
        // from February 28 would give March 28 and lose the 31st.
        for (int n = 1; n <= 3; ++n)
            months << text(convert_from_utc(
                occurrence_of_series(jan31, QStringLiteral("monthly"), QStringLiteral("America/New_York"), n),
                QStringLiteral("America/New_York")));
        // Months without a 31st are clamped one by one: 28, then 31 again, then 30.
        QCOMPARE(months, QStringList({"2025-02-28 09:00", "2025-03-31 09:00", "2025-04-30 09:00"}));

        const QString ny = QStringLiteral("America/New_York");
        // The anchor is two days before New York's spring change, so the second occurrence falls
        // into the skipped hour.
        const QDateTime anchor = convert_to_utc(at("2024-03-08 02:30"), ny);
        QStringList days;
        for (int n = 1; n <= 3; ++n)
            days << text(convert_from_utc(occurrence_of_series(anchor, QStringLiteral("daily"), ny, n), ny));
        // On March 10 the missing 02:30 takes the old UTC-5 offset, 07:30 UTC, which reads as
        // 03:30 on the new one. The next day is back at 02:30 because the shift is not carried on.
        QCOMPARE(days, QStringList({"2024-03-09 02:30", "2024-03-10 03:30", "2024-03-11 02:30"}));
    }

    void occurrence_after_finds_the_first_later_one() {
        const QDateTime anchor = at("2025-01-06 09:00");
        const auto [next, index] =
            occurrence_after(anchor, QStringLiteral("weekly"), QStringLiteral("UTC"), at("2025-03-04 12:00"));
        QCOMPARE(text(next), QStringLiteral("2025-03-10 09:00"));
        // Nine weeks after January 6 is March 10. The eighth occurrence, March 3 at 09:00, lies
        // before the given moment.
        QCOMPARE(index, 9);
        // The second monthly occurrence falls exactly on the given moment. Later means strictly
        // later, so the third, in April, is returned.
        const auto [same_day, i2] =
            occurrence_after(anchor, QStringLiteral("monthly"), QStringLiteral("UTC"), at("2025-03-06 09:00"));
        QCOMPARE(text(same_day), QStringLiteral("2025-04-06 09:00"));
        QCOMPARE(i2, 3);
    }

    void info_and_lists() {
        const TimezoneInfo utc = get_timezone_info(QStringLiteral("UTC"));
        QCOMPARE(utc.utc_offset, QStringLiteral("UTC+00:00"));
        QCOMPARE(utc.offset_minutes(), 0);
        // The display name is made readable: the slash becomes a dash between spaces and the
        // underscore a space.
        QCOMPARE(get_timezone_info(QStringLiteral("America/New_York")).display_name,
                 QStringLiteral("America - New York"));
        QCOMPARE(get_timezone_info(QStringLiteral("Asia/Kolkata")).utc_offset, QStringLiteral("UTC+05:30"));

        QCOMPARE(common_timezones().size(), 38);
        const auto sorted = get_common_timezones();
        QCOMPARE(static_cast<int>(sorted.size()), 38);
        // By default the list starts with Honolulu, at UTC-10:00; with both arguments false it
        // starts with Cairo, and the label is the plain display name.
        QCOMPARE(sorted.front().first, QStringLiteral("Pacific/Honolulu"));
        const auto by_name = get_common_timezones(false, false);
        QCOMPARE(by_name.front(), std::make_pair(QStringLiteral("Africa/Cairo"), QStringLiteral("Africa - Cairo")));

        const auto groups = get_timezone_groups();
        QCOMPARE(static_cast<int>(groups.size()), 5);
        // The order of groups and of zones inside a group is part of what is checked, since both
        // are reached by position.
        QCOMPARE(groups[1].first, QStringLiteral("Europe"));
        QCOMPARE(groups[1].second.front().first, QStringLiteral("Europe/London"));
        QCOMPARE(groups[1].second.back().first, QStringLiteral("Europe/Moscow"));
    }

    // The time is wall-clock time in the given zone: 09:00 in New York is 14:00 UTC, so 06:00 in
    // Los Angeles time and 23:00 in Japan. The chosen zone itself comes first.
    void send_time_preview() {
        const auto preview = calculate_send_time_preview(at("2025-01-15 09:00"), QStringLiteral("America/New_York"));
        QCOMPARE(static_cast<int>(preview.size()), 4);
        QCOMPARE(preview[0].second, QStringLiteral("2025-01-15 09:00 EST"));
        QCOMPARE(preview[1].second, QStringLiteral("2025-01-15 06:00 PST"));
        QCOMPARE(preview[2].second, QStringLiteral("2025-01-15 14:00 GMT"));
        QCOMPARE(preview[3].second, QStringLiteral("2025-01-15 23:00 JST"));
        // An unknown zone in the caller's list is left out instead of failing the whole preview,
        // so two names yield one entry.
        const auto chosen = calculate_send_time_preview(at("2025-01-15 09:00"), QStringLiteral("UTC"),
                                                        QStringList{"Bad/Zone", "Asia/Tokyo"});
        QCOMPARE(static_cast<int>(chosen.size()), 1);
    }
};

QTEST_GUILESS_MAIN(TestTimezones)
#include "test_timezones.moc"
