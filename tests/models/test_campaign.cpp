/*
 * Pins down the rules a Campaign enforces: default state, subject and status checks, allowed
 * status moves, scheduling, readiness to send and conversion to a dictionary. Tests begin from
 * campaign_in(), which forces a status through set_status() instead of walking the legal moves.
 * Table-driven slots take their rows from the slot of the same name ending in _data, which Qt Test
 * runs first. Refused calls must throw ValidationError, and the catch blocks compare the message
 * and usually the state left behind.
 */
#include "models/Campaign.h"
#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <QTest>

using namespace brevlon;

namespace {

// The order matches what enum_values() must return below, so adding or reordering a status means
// changing this text as well.
const QString ALL_STATUSES = QStringLiteral("['draft', 'scheduled', 'sending', 'sent', 'failed']");

// The allowed moves, written out independently of the code under test.
const QMap<QString, QStringList> ALLOWED{
    {"draft", {"scheduled", "sending"}}, {"scheduled", {"draft", "sending"}},
    {"sending", {"sent", "failed"}},     {"sent", {}},
    {"failed", {"draft", "sending"}},
};

// Writes names the way the error messages do: sent and failed become ['sent', 'failed'], and an
// empty list becomes [], the text expected for a final status.
QString listed(const QStringList& values) {
    QStringList quoted;
    for (const QString& v : values)
        quoted << "'" + v + "'";
    return "[" + quoted.join(", ") + "]";
}

// set_status() accepts moves that transition_to() refuses, so any status can be the starting
// point. No scheduled time is set, so a "scheduled" campaign from here has none until a test adds
// it.
Campaign campaign_in(const QString& status) {
    Campaign c("Spring appeal", "Help us grow", "<p>Hi</p>");
    c.set_status(status);
    return c;
}

} // namespace

class TestCampaign : public QObject {
    Q_OBJECT
  private slots:
    void new_campaign_is_draft() {
        Campaign c("Spring appeal", "  Help us grow  ", "<p>Hi</p>");
        QCOMPARE(c.status(), QStringLiteral("draft"));
        QCOMPARE(c.get_status(), CampaignStatus::DRAFT);
        QCOMPARE(c.subject(), QStringLiteral("Help us grow"));
        QVERIFY(c.is_editable());
        QVERIFY(!c.sent_at());
        QCOMPARE(enum_values<CampaignStatus>(), QStringList({"draft", "scheduled", "sending", "sent", "failed"}));
    }

    // Near misses: "drafts" and "DRAFT" show that matching is exact and case-sensitive, while
    // "queued" is a real status, but of a delivery log.
    void status_check_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plural") << "drafts";
        QTest::newRow("capitals") << "DRAFT";
        QTest::newRow("empty") << "";
        QTest::newRow("delivery status") << "queued";
    }
    void status_check() {
        QFETCH(QString, value);
        // Starts from a status other than the default, so the last check can tell a kept status
        // from one reset to draft.
        Campaign c = campaign_in("sending");
        try {
            c.set_status(value);
            // QFAIL records the failure and returns from the slot; it does not throw, so the catch
            // block below never sees it.
            QFAIL("expected a check failure");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), "Invalid campaign status: " + value + ". Valid values: " + ALL_STATUSES);
        }
        QCOMPARE(c.status(), QStringLiteral("sending"));
    }

    void status_setter_ignores_transitions() {
        Campaign c = campaign_in("sent");
        c.set_status(CampaignStatus::DRAFT);
        QCOMPARE(c.status(), QStringLiteral("draft"));
    }

    void transition_table_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Five statuses give 25 pairs, moves to the same status included. ALLOWED accepts 8 of
        // them and the other 17 must be refused.
        for (const QString& from : enum_values<CampaignStatus>())
            for (const QString& to : enum_values<CampaignStatus>())
                QTest::addRow("%s->%s", qPrintable(from), qPrintable(to)) << from << to;
    }
    void transition_table() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // value() gives an empty list for an unknown key, so a status left out of ALLOWED would be
        // tested as final.
        const bool allowed = ALLOWED.value(from).contains(to);
        Campaign c = campaign_in(from);
        const CampaignStatus target = *enum_from_value<CampaignStatus>(to);
        // The query and the move itself must agree, so the same expectation is applied to both.
        QCOMPARE(c.can_transition_to(target), allowed);
        try {
            c.transition_to(target);
            QVERIFY2(allowed, "a forbidden move was accepted");
            QCOMPARE(c.status(), to);
        } catch (const ValidationError& e) {
            // Reached when the move was refused. If the table allows the move, the test fails here
            // and prints the message that was thrown.
            QVERIFY2(!allowed, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Cannot transition from %1 to %2. Valid transitions: %3")
                                      .arg(from, to, listed(ALLOWED.value(from))));
            QCOMPARE(c.status(), from);
        }
    }

    void final_status_lists_no_moves() {
        Campaign c = campaign_in("sent");
        try {
            c.transition_to(CampaignStatus::DRAFT);
            QFAIL("sent is final");
        } catch (const ValidationError& e) {
            QVERIFY(e.message().endsWith("Valid transitions: []"));
        }
    }

    void sent_at_only_when_sent() {
        Campaign failed = campaign_in("sending");
        failed.transition_to(CampaignStatus::FAILED);
        QVERIFY(!failed.sent_at());

        Campaign sent = campaign_in("sending");
        const QDateTime before = utc_now();
        sent.transition_to(CampaignStatus::SENT);
        QVERIFY(sent.sent_at());
        // Two clock readings bracket the call, so the stamp is checked without knowing its exact
        // value.
        QVERIFY(*sent.sent_at() >= before && *sent.sent_at() <= utc_now());
        // QDateTime compares points in time whatever their time spec, so the window above would
        // also accept a local time; UTC needs its own check.
        QCOMPARE(sent.sent_at()->timeSpec(), Qt::UTC);
    }

    void schedule_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("seconds_ahead");
        QTest::addColumn<QString>("error");
        QTest::newRow("draft, future") << "draft" << 3600 << "";
        QTest::newRow("failed") << "failed" << 3600 << "Cannot schedule campaign in failed status";
        // With an offset of 0 the time is no longer ahead when schedule() looks at the clock, so
        // "now" counts as too late.
        QTest::newRow("draft, now") << "draft" << 0 << "Scheduled time must be in the future";
        // Both the status and the time are wrong here; the expected message shows that the time is
        // tested first.
        QTest::newRow("time checked before status") << "sending" << -60 << "Scheduled time must be in the future";
        QTest::newRow("sending") << "sending" << 3600 << "Cannot schedule campaign in sending status";
        QTest::newRow("already scheduled") << "scheduled" << 3600 << "Cannot schedule campaign in scheduled status";
        QTest::newRow("sent") << "sent" << 3600 << "Cannot schedule campaign in sent status";
    }
    void schedule() {
        QFETCH(QString, status);
        QFETCH(int, seconds_ahead);
        QFETCH(QString, error);
        Campaign c = campaign_in(status);
        const QDateTime when = utc_now().addSecs(seconds_ahead);
        try {
            c.schedule(when);
            QVERIFY2(error.isEmpty(), "expected a failure");
            QCOMPARE(c.status(), QStringLiteral("scheduled"));
            QCOMPARE(*c.scheduled_for(), when);
            QVERIFY(!c.is_ready_to_send()); // an hour ahead
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), error);
            QCOMPARE(c.status(), status);
            // A refused schedule() must not leave the time behind, or the campaign would carry a
            // date it was never scheduled for.
            QVERIFY(!c.scheduled_for());
        }
    }

    void ready_to_send() {
        Campaign c = campaign_in("scheduled");
        QVERIFY(!c.is_ready_to_send()); // no time
        c.set_scheduled_for(utc_now().addSecs(-1));
        QVERIFY(c.is_ready_to_send());
        // A past time is not enough: readiness also needs the scheduled status.
        c.set_status(CampaignStatus::DRAFT);
        QVERIFY(!c.is_ready_to_send());
        QVERIFY(c.is_editable());
        c.set_status(CampaignStatus::FAILED);
        QVERIFY(!c.is_editable());
    }

    void subject_check_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << ""
                               << "Campaign subject is required";
        QTest::newRow("blanks") << " \t "
                                << "Campaign subject is required";
        QTest::newRow("999") << QString(999, 'x') << "Subject must be 998 characters or less (RFC 5322)";
        // The raw text has 2 + 998 + 2 = 1002 characters and still passes, because blanks are
        // trimmed before the length is measured.
        QTest::newRow("998 with blanks") << "  " + QString(998, 'x') + "  "
                                         << "";
    }
    void subject_check() {
        QFETCH(QString, given);
        QFETCH(QString, error);
        Campaign c = campaign_in("draft");
        try {
            c.set_subject(given);
            QVERIFY(error.isEmpty());
            QCOMPARE(c.subject(), given.trimmed());
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), error);
            QCOMPARE(c.subject(), QStringLiteral("Help us grow"));
        }
    }

    void constructor_runs_subject_check() { QVERIFY_THROWS_EXCEPTION(ValidationError, Campaign("n", "  ", "body")); }

    void dict_and_display() {
        Campaign c = campaign_in("draft");
        c.set_id(7);
        c.set_created_at(QDateTime(QDate(2025, 12, 23), QTime(14, 5, 9), Qt::UTC));
        c.set_scheduled_for(QDateTime(QDate(2026, 1, 2), QTime(8, 0, 0, 250), Qt::UTC));
        c.set_segment_id(3);
        const QVariantMap d = c.to_dict();
        QCOMPARE(d.value("id").toLongLong(), 7);
        QCOMPARE(d.value("created_at").toString(), QStringLiteral("2025-12-23T14:05:09"));
        QCOMPARE(d.value("scheduled_for").toString(), QStringLiteral("2026-01-02T08:00:00.250000"));
        // value() returns an invalid variant for a missing key, and that also counts as null. The
        // loop over columns() below is what proves that a key is present.
        QVERIFY(d.value("sent_at").isNull());
        QVERIFY(d.value("template_id").isNull());
        QVERIFY(d.value("content_data").isNull());
        QCOMPARE(d.value("segment_id").toLongLong(), 3);
        QCOMPARE(d.value("status").toString(), QStringLiteral("draft"));
        for (const QString& column : Campaign::columns())
            QVERIFY2(d.contains(column), qPrintable(column));
        QCOMPARE(c.display_text(), QStringLiteral("Spring appeal: Help us grow"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include must follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCampaign)
#include "test_campaign.moc"
