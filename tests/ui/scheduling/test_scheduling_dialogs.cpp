/*
 * Exercises the scheduling widgets and dialogs against a scheduler with a fixed clock and a send
 * callback that only counts. The scheduler is never started; the tests call it directly, or
 * through a dialog, and then compare the dialog's text with the stored rows. The small widgets
 * come first (zone selector, recurrence, date picker), followed by the schedule dialog, the
 * manager table and the overdue dialog built on them. The overdue test joins the steps in their
 * order of use: find entries, let the dialog produce decisions, apply them.
 */
#include "repositories/CampaignRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/OverdueCampaigns.h"
#include "services/scheduler/Timezones.h"
#include "support/CampaignSeed.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/ModalAnswers.h"
#include "ui/scheduling/CampaignScheduleDialog.h"
#include "ui/scheduling/OverdueCampaignRow.h"
#include "ui/scheduling/OverdueCampaignsDialog.h"
#include "ui/scheduling/RecurrenceWidgetGroup.h"
#include "ui/scheduling/ScheduleDateTimeWidget.h"
#include "ui/scheduling/ScheduleManagerDialog.h"
#include "ui/scheduling/ScheduleTableModel.h"
#include "ui/scheduling/TimezoneSelector.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

using namespace brevlon;

namespace {

// Builds a UTC value. Some picker calls use it merely to carry wall-clock digits, which the picker
// then reads in the zone passed along.
QDateTime utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

class TestSchedulingDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    // Shared with the scheduler's and the picker's callbacks, so assigning through it moves time
    // for both.
    std::shared_ptr<QDateTime> clock;
    std::unique_ptr<CampaignScheduler> scheduler;
    // Raised by the scheduler's callback and by the overdue test's own one, so it counts sends by
    // either route.
    int sends = 0;

    Session& session() { return db->session(); }
    qint64 campaign(const QString& name = QStringLiteral("Spring appeal")) {
        const qint64 id = test::CampaignSeed(session()).campaign(name);
        session().commit();
        return id;
    }
    Campaign load(qint64 id) { return *CampaignRepository(session()).get_by_id(id); }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        db = std::make_unique<test::TestDatabase>();
        // 12:02 is deliberately not a round time: the picker's rounding and its five-minute lead
        // both show against it.
        clock = std::make_shared<QDateTime>(utc(2025, 1, 10, 12, 2));
        sends = 0;
        SchedulerConfig config;
        config.timing_thread = false;
        scheduler = std::make_unique<CampaignScheduler>(
            session(), config,
            [this](const ScheduledSendRequest&) {
                ++sends;
                ScheduledSendOutcome ok;
                ok.success = true;
                return ok;
            },
            [c = clock] { return *c; });
    }
    void cleanup() {
        // The scheduler works on the database session, so it goes first.
        scheduler.reset();
        db.reset();
    }

    void grouped_selector_headers_cannot_be_chosen() {
        TimezoneSelector grouped(true, true);
        QCOMPARE(grouped.combo()->itemText(0), QStringLiteral("--- North America ---"));
        const int europe = grouped.combo()->findText(QStringLiteral("--- Europe ---"));
        // findText() gives -1 when nothing matches, and 0 is the North America header, so this
        // shows that the header exists further down.
        QVERIFY(europe > 0);
        auto* model = qobject_cast<QStandardItemModel*>(grouped.combo()->model());
        QVERIFY(!model->item(europe)->isEnabled());
        QSignalSpy changed(&grouped, &TimezoneSelector::timezone_changed);
        // Setting the index from code gets past the disabled flag that stops a user, so the
        // selector itself has to ignore a header: no signal, and the zone stays UTC.
        grouped.combo()->setCurrentIndex(europe);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(grouped.timezone(), QStringLiteral("UTC"));

        TimezoneSelector plain;
        QCOMPARE(plain.timezone(), QStringLiteral("UTC"));
        QVERIFY(plain.current_time_text().endsWith(QStringLiteral("UTC")));
        test::LogCapture logs;
        // A real zone that the selector does not offer is logged differently from a name that is
        // no zone at all. After both attempts the selection is still UTC.
        plain.set_timezone(QStringLiteral("Europe/Lisbon"));
        QVERIFY(logs.contains(QStringLiteral("Timezone not in list: Europe/Lisbon")));
        plain.set_timezone(QStringLiteral("No/Where"));
        QVERIFY(logs.contains(QStringLiteral("Invalid timezone: No/Where")));
        QCOMPARE(plain.timezone(), QStringLiteral("UTC"));
        plain.set_timezone(QStringLiteral("Asia/Tokyo"));
        QCOMPARE(plain.timezone(), QStringLiteral("Asia/Tokyo"));
        // Tokyo has no daylight saving, so the abbreviation holds on whatever day the test runs.
        QVERIFY(plain.current_time_text().contains(QStringLiteral("JST")));
    }

    void recurrence_widget() {
        RecurrenceWidgetGroup group;
        QCOMPARE(group.title(), QStringLiteral("Recurrence"));
        QCOMPARE(group.recurrence(), RecurrenceType::ONCE);
        QSignalSpy changed(&group, &RecurrenceWidgetGroup::recurrence_changed);
        group.widget()->button(RecurrenceType::MONTHLY)->click();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(group.recurrence(), RecurrenceType::MONTHLY);
        // Monthly repeats need a rule for short months, and the description has to state it.
        QVERIFY(group.widget()->description_text().contains(QStringLiteral("last day of that month")));
        group.set_recurrence(RecurrenceType::WEEKLY);
        // Still 1: a click by the user is announced, a value set from code is not.
        QCOMPARE(changed.size(), 1);
        // The list names what stays enabled; recurrences left out of it are disabled.
        group.set_enabled_recurrences({RecurrenceType::ONCE});
        QVERIFY(!group.widget()->button(RecurrenceType::DAILY)->isEnabled());
    }

    void picker_initial_values_and_validation() {
        // The 5 is the lead in minutes: 12:02 + 5 = 12:07, which is then rounded up.
        ScheduleDateTimeWidget picker(true, 5, nullptr, [c = clock] { return *c; });
        // 12:02 with five minutes' lead reads 12:10.
        QCOMPARE(picker.local_datetime(), utc(2025, 1, 10, 12, 10));
        QVERIFY(picker.is_valid());

        // 12:05 is only three minutes after the clock's 12:02, short of the five required.
        picker.time_edit()->setTime(QTime(12, 5));
        QVERIFY(!picker.is_valid());
        QCOMPARE(picker.validation_text(), QStringLiteral("Must be at least 5 minutes in the future"));
        // An invalid time is not converted: the UTC text and the previews show placeholders.
        QCOMPARE(picker.utc_text(), QStringLiteral("Invalid"));
        QCOMPARE(picker.preview_text(QStringLiteral("Tokyo")), QStringLiteral("-"));

        QSignalSpy changed(&picker, &ScheduleDateTimeWidget::datetime_changed);
        // With the last argument false, 09:00 is wall-clock time in New York. In January that is
        // UTC-5, so it becomes 14:00 UTC.
        picker.set_datetime(utc(2025, 1, 20, 9, 0), QStringLiteral("America/New_York"), false);
        QVERIFY(picker.is_valid());
        QCOMPARE(picker.utc_text(), QStringLiteral("2025-01-20 14:00 UTC"));
        // The same instant, 14:00 UTC, is 09:00 in New York, 06:00 in Los Angeles, 14:00 in London
        // and 23:00 in Tokyo. The January date is what gives EST, PST and GMT and not the summer
        // names.
        QVERIFY(picker.preview_text(QStringLiteral("New York")).endsWith(QStringLiteral("EST")));
        QVERIFY(picker.preview_text(QStringLiteral("Los Angeles")).endsWith(QStringLiteral("PST")));
        QVERIFY(picker.preview_text(QStringLiteral("London")).endsWith(QStringLiteral("GMT")));
        QVERIFY(picker.preview_text(QStringLiteral("Tokyo")).endsWith(QStringLiteral("JST")));
        // One set_datetime() call may signal more than once, so only a minimum is checked.
        QVERIFY(changed.size() >= 1);
        QVERIFY(picker.clock_change_note().isEmpty());

        // A skipped hour is named, with where the send lands.
        picker.set_datetime(utc(2025, 3, 9, 2, 30), QStringLiteral("America/New_York"), false);
        // New York clocks jump from 02:00 to 03:00 on 9 March 2025, so 02:30 does not exist. The
        // time is still accepted and moves an hour on to 03:30 EDT, which is 07:30 UTC.
        QVERIFY(picker.is_valid());
        QVERIFY(picker.clock_change_note().contains(QStringLiteral("03:30")));
        // Clocks go back from 02:00 to 01:00 on 2 November 2025, so 01:30 comes first at 05:30 UTC
        // and again at 06:30 UTC.
        picker.set_datetime(utc(2025, 11, 2, 1, 30), QStringLiteral("America/New_York"), false);
        QVERIFY(picker.clock_change_note().contains(QStringLiteral("occurs twice")));
    }

    void schedule_dialog_schedules_or_refuses() {
        const qint64 c = campaign();
        CampaignScheduleDialog dialog(load(c), *scheduler);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Schedule Campaign: Spring appeal"));
        // Three minutes ahead of the clock, which is too soon, so the click must be refused.
        dialog.picker()->set_datetime(utc(2025, 1, 10, 12, 5), QStringLiteral("UTC"), false);
        {
            ModalAnswers answers;
            dialog.schedule_button()->click();
            QTRY_COMPARE(answers.titles, QStringList{QStringLiteral("Invalid Time")});
        }
        // The same dialog is used again: a refusal leaves it open for another try.
        dialog.picker()->set_datetime(utc(2025, 1, 15, 9, 0), QStringLiteral("Europe/London"), false);
        dialog.recurrence()->widget()->button(RecurrenceType::WEEKLY)->click();
        QCOMPARE(dialog.summary_text(),
                 QStringLiteral("Campaign 'Spring appeal' will be sent every week, starting:\n2025-01-15 09:00 GMT"));
        QSignalSpy scheduled(&dialog, &CampaignScheduleDialog::scheduled);
        dialog.schedule_button()->click();
        QCOMPARE(scheduled.size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto pending = scheduler->get_pending_schedules();
        QCOMPARE(static_cast<int>(pending.size()), 1);
        // London keeps GMT in January, so 09:00 there is stored as 09:00 UTC.
        QCOMPARE(pending[0].scheduled_time(), utc(2025, 1, 15, 9, 0));
        QCOMPARE(pending[0].recurrence_type(), QStringLiteral("weekly"));
        QCOMPARE(load(c).status(), QStringLiteral("scheduled"));

        // The scheduler's refusal is shown, not swallowed.
        CampaignScheduleDialog again(load(c), *scheduler);
        // The time is acceptable, which leaves the campaign's scheduled status as the reason for
        // the refusal.
        again.picker()->set_datetime(utc(2025, 1, 16, 9, 0), QStringLiteral("UTC"), false);
        ModalAnswers answers;
        again.schedule_button()->click();
        QTRY_COMPARE(answers.titles, QStringList{QStringLiteral("Scheduling Error")});
        QVERIFY(answers.texts.first().contains(QStringLiteral("Cannot schedule campaign in scheduled status")));
    }

    void manager_lists_and_cancels_pending_rows() {
        const qint64 a = campaign(QStringLiteral("Alpha"));
        const qint64 b = campaign(QStringLiteral("Beta"));
        // The time passed is UTC and the zone decides how it is shown: 09:00 UTC plus nine hours
        // reads 18:00 JST in the table.
        const auto first = scheduler->schedule_campaign(a, utc(2025, 1, 11, 9, 0), QStringLiteral("Asia/Tokyo"));
        // No zone is given here, and the table shows the time in UTC.
        scheduler->schedule_campaign(b, utc(2025, 1, 12, 9, 0));
        ScheduleManagerDialog dialog(*scheduler, session());
        const auto cell = [&dialog](int row, int column, int role = Qt::DisplayRole) {
            return dialog.model()->index(row, column).data(role);
        };
        QCOMPARE(dialog.model()->rowCount(), 2);
        const QStringList first_row{"Alpha", "2025-01-11 18:00 JST", "Asia/Tokyo", "once", "pending"};
        for (int column = 0; column < first_row.size(); ++column) {
            QCOMPARE(cell(0, column).toString(), first_row[column]);
            // The id is stored on each cell of the row, so it can be read from whichever column is
            // at hand.
            QCOMPARE(cell(0, column, ScheduleManagerDialog::SCHEDULE_ID_ROLE).toLongLong(), *first.id());
        }
        QCOMPARE(cell(1, 1).toString(), QStringLiteral("2025-01-12 09:00 UTC"));
        // With no row selected there is nothing to cancel.
        QVERIFY(!dialog.cancel_button()->isEnabled());

        dialog.table()->selectRow(0);
        QVERIFY(dialog.cancel_button()->isEnabled());
        {
            // Two boxes follow one another: the question, then the notice of the result.
            ModalAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
            dialog.cancel_button()->click();
            QTRY_COMPARE(answers.titles,
                         QStringList({QStringLiteral("Cancel Schedule"), QStringLiteral("Schedule Cancelled")}));
        }
        // The table refreshes itself after a cancel, so Beta moves up to row 0.
        QCOMPARE(dialog.model()->rowCount(), 1);
        QCOMPARE(load(a).status(), QStringLiteral("draft"));
        // A second cancel of the same row reports false, since it is no longer pending.
        QVERIFY(!scheduler->cancel_schedule(*first.id()));

        // Cancelled elsewhere between refresh and the click.
        dialog.table()->selectRow(0);
        // Cancels Beta through the scheduler, behind the dialog's back. The table still lists the
        // row, so the click acts on an id that is no longer pending.
        scheduler->cancel_schedule(cell(0, 0, ScheduleManagerDialog::SCHEDULE_ID_ROLE).toLongLong());
        ModalAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
        dialog.cancel_button()->click();
        QTRY_COMPARE(answers.titles, QStringList({QStringLiteral("Cancel Schedule"), QStringLiteral("Cancel Failed")}));
    }

    void manager_columns_show_headers_and_values_whole() {
        // A long name and a long zone name make the columns compete for space.
        scheduler->schedule_campaign(campaign(QStringLiteral("Spring appeal to all members")), utc(2025, 1, 11, 9, 0),
                                     QStringLiteral("America/Argentina/Buenos_Aires"));
        ScheduleManagerDialog dialog(*scheduler, session());
        // The smallest allowed size is the hardest case for fitting the columns.
        dialog.resize(dialog.minimumSize());
        dialog.show();
        // Column widths are measured only once the window is on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QHeaderView* header = dialog.table()->horizontalHeader();
        // Cells and header may use different fonts, so each is measured with its own metrics.
        const QFontMetrics cells = dialog.table()->fontMetrics();
        for (int column = 0; column < dialog.model()->columnCount(); ++column) {
            const QString title = dialog.model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
            // The name column takes what is left; the others fit their values.
            if (column != ScheduleTableModel::CAMPAIGN) {
                const QString value = dialog.model()->index(0, column).data().toString();
                QVERIFY2(header->sectionSize(column) >= cells.horizontalAdvance(value), qPrintable(value));
            }
        }
    }

    // Rows whose campaign is gone or whose values are missing or unknown.
    void manager_rows_with_missing_values() {
        // Entries are filled by hand, so the model is tested without a scheduler or rows in the
        // database. Recurrence and status are left alone and come out as once and pending.
        ScheduleListEntry gone;
        gone.schedule_id = 3;
        gone.campaign_id = 7;
        gone.scheduled_time = utc(2025, 1, 11, 9, 0);
        gone.timezone = QStringLiteral("Nowhere/Atlantis");
        ScheduleListEntry blank = gone;
        blank.campaign_name = QStringLiteral("Beta");
        // Beta has a name but no zone, the reverse of the first entry.
        blank.timezone.clear();
        ScheduleTableModel model;
        model.set_entries({gone, blank});
        const auto row = [&model](int r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells << model.index(r, c).data().toString();
            return cells;
        };
        // Without a name the campaign's id stands in for it. The unknown zone is still shown as
        // stored, while the time itself falls back to UTC.
        QCOMPARE(row(0), QStringList({"Campaign 7", "2025-01-11 09:00 UTC", "Nowhere/Atlantis", "once", "pending"}));
        QCOMPARE(row(1), QStringList({"Beta", "2025-01-11 09:00 UTC", "UTC", "once", "pending"}));
        // Row 2 is past the end of a two-row model, which must give an empty value.
        QVERIFY(!model.index(2, 0).data().isValid());
    }

    void elapsed_text_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("one second") << qint64(1) << "1 seconds";
        QTest::newRow("59 seconds") << qint64(59) << "59 seconds";
        // The largest unit that fits is used and the remainder dropped: 90 / 60 gives 1 minute,
        // and 7300 / 3600 gives 2 hours with 100 seconds left over.
        QTest::newRow("90 seconds") << qint64(90) << "1 minute";
        QTest::newRow("two hours") << qint64(7300) << "2 hours";
        QTest::newRow("one day") << qint64(86400) << "1 day";
        QTest::newRow("three days") << qint64(3 * 86400 + 5) << "3 days";
    }
    void elapsed_text() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(OverdueCampaignRow::elapsed_text(seconds), text);
    }

    // The dialog emits one decision per row; applied, they act only on rows
    // still pending, and the status text counts them.
    void overdue_decisions() {
        const qint64 a = campaign(QStringLiteral("Alpha"));
        const qint64 b = campaign(QStringLiteral("Beta"));
        const qint64 c = campaign(QStringLiteral("Gamma"));
        // Alpha and Beta fall due at 12:03, one minute after the clock.
        const auto row_a = scheduler->schedule_campaign(a, clock->addSecs(60));
        const auto row_b = scheduler->schedule_campaign(b, clock->addSecs(60));
        // Gamma is marked scheduled for 12:02:30 but gets no schedule row, so only the campaign
        // itself shows that it was missed.
        session().execute("UPDATE campaigns SET status = 'scheduled', scheduled_for = ? WHERE id = ?",
                          {to_db_text(clock->addSecs(30)), c});
        session().commit();
        *clock = clock->addSecs(3 * 3600);

        OverdueCampaigns overdue(session(), *scheduler, [this](const ScheduledSendRequest&) {
            ++sends;
            return ScheduledSendOutcome();
        });
        const std::vector<OverdueEntry> entries = overdue.find();
        QCOMPARE(static_cast<int>(entries.size()), 3);
        // An entry without a schedule row carries id 0. It comes last here although its time is
        // the earliest of the three.
        QCOMPARE(entries[2].schedule_id, qint64(0));

        OverdueCampaignsDialog dialog(entries, *clock);
        QCOMPARE(static_cast<int>(dialog.rows().size()), 3);
        // The clock now reads 15:02, so the 12:03 row is 2 hours 59 minutes late, shown as whole
        // hours.
        QCOMPARE(dialog.rows()[0]->overdue_label_text(), QStringLiteral("Overdue by 2 hours"));
        // The quick button sets the action on all rows, so the exception for row 0 has to come
        // after it.
        dialog.quick_button(OverdueAction::CANCEL)->click();
        dialog.rows()[0]->set_action(OverdueAction::SEND_NOW);
        std::vector<OverdueCampaignDecision> decisions;
        // Connected before Apply is clicked, because the decisions are handed over only through
        // this signal.
        connect(&dialog, &OverdueCampaignsDialog::decisions_made, this,
                [&decisions](const std::vector<OverdueCampaignDecision>& made) { decisions = made; });
        dialog.apply_button()->click();
        QCOMPARE(static_cast<int>(decisions.size()), 3);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Row b was taken by the scheduler meanwhile: its cancel must not undo that.
        ScheduledCampaignRepository(session()).claim(*row_b.id(), *clock);
        // The claim comes after the decisions were made but before they are applied, which is the
        // gap this test is about.
        session().commit();
        const OverdueCampaigns::Counts counts = overdue.apply(decisions);
        // The text counts Beta among the two cancelled, although its row stays executing as
        // checked below.
        QCOMPARE(counts.status_text(), QStringLiteral("Overdue campaigns: 1 sent, 2 cancelled"));
        QCOMPARE(sends, 1);
        QCOMPARE(ScheduledCampaignRepository(session()).get_by_id(*row_a.id())->status(), QStringLiteral("completed"));
        QCOMPARE(ScheduledCampaignRepository(session()).get_by_id(*row_b.id())->status(), QStringLiteral("executing"));
        // Gamma has no row to cancel, so its cancel acts on the campaign and returns it to draft.
        QCOMPARE(load(c).status(), QStringLiteral("draft"));
        // The third count is the deferred one; counts of zero are left out of the text.
        const OverdueCampaigns::Counts deferred{0, 0, 2};
        QCOMPARE(deferred.status_text(), QStringLiteral("Overdue campaigns: 2 deferred"));
    }
};

QTEST_MAIN(TestSchedulingDialogs)
#include "test_scheduling_dialogs.moc"
