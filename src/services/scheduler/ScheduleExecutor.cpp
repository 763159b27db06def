/*
 * Carries one schedule row from pending to completed or failed and keeps a recurring series going.
 * execute first commits a claim on the row, then calls the send operation, then writes the
 * outcome, a history record and the next row in a second transaction. recover_interrupted does
 * that last step for rows whose run ended between the two. Both get the next time from
 * create_next_occurrence, which counts from the first row of the series as found by series_anchor.
 */
#include "services/scheduler/ScheduleExecutor.h"

#include "database/Database.h"
#include "database/TransactionGuard.h"
#include "repositories/CampaignStatusClaims.h"
#include "repositories/ScheduleExecutionHistoryRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/scheduler/Timezones.h"
#include "utils/Logger.h"

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.scheduler.campaign_scheduler"));

const QString INTERRUPTED = QStringLiteral("Interrupted: the application stopped while the send was running");

// Closes the session on each way out of a scope. It is declared after the unique_ptr, so it runs
// while the session still exists, and it swallows errors because an exception leaving this
// destructor would end the program.
struct SessionCloser {
    Session& session;
    ~SessionCloser() {
        try {
            session.close();
        } catch (...) {
        }
    }
};

} // namespace

ScheduleExecutor::ScheduleExecutor(SendCallback send, Clock clock) : send_(std::move(send)), clock_(std::move(clock)) {}

// An empty result means only that there is no next row to report: a one-time row that completed
// gives the same result as a row that could not be taken.
std::optional<ScheduledCampaign> ScheduleExecutor::execute(qint64 schedule_id) {
    const QDateTime started = now();
    std::unique_ptr<Session> session = Database::get_session();
    SessionCloser closer{*session};
    ScheduledCampaignRepository schedules(*session);

    std::optional<ScheduledCampaign> row = schedules.get_by_id(schedule_id);
    if (!row) {
        logger.error(QStringLiteral("Scheduled campaign %1 not found").arg(schedule_id));
        return std::nullopt;
    }
    // An early way out with its own log line. The claim below decides between two runs that both
    // saw the row pending.
    if (!row->is_pending()) {
        logger.warning(
            QStringLiteral("Scheduled campaign %1 not pending (status: %2)").arg(schedule_id).arg(row->status()));
        return std::nullopt;
    }
    logger.info(QStringLiteral("Executing scheduled campaign %1").arg(schedule_id));
    {
        // Committed before the send, so other sessions can see the row as taken and, if the
        // process dies while sending, recover_interrupted finds it as executing.
        TransactionGuard guard(*session, QStringLiteral("claim of schedule %1").arg(schedule_id));
        const bool claimed = schedules.claim(schedule_id, started);
        guard.commit();
        if (!claimed) {
            logger.warning(QStringLiteral("Scheduled campaign %1 was taken by another run").arg(schedule_id));
            return std::nullopt;
        }
    }

    ScheduledSendRequest request;
    request.campaign_id = row->campaign_id();
    request.schedule_id = schedule_id;
    request.recurring = row->is_recurring();
    ScheduledSendOutcome outcome;
    // An exception from the send becomes a failed outcome, so control still reaches the recording
    // below.
    try {
        outcome = send_ ? send_(request) : ScheduledSendOutcome::failure(QStringLiteral("No send operation is set up"));
    } catch (const std::exception& e) {
        outcome = ScheduledSendOutcome::failure(QString::fromUtf8(e.what()));
    } catch (...) {
        outcome = ScheduledSendOutcome::failure(QStringLiteral("Unknown error"));
    }

    std::optional<ScheduledCampaign> next;
    try {
        // Status, history and next row share one commit, so a series does not end up with a
        // finished row and no successor.
        TransactionGuard guard(*session, QStringLiteral("outcome of schedule %1").arg(schedule_id));
        const qint64 emails = CampaignStatusClaims(*session).count_delivery_logs(row->campaign_id());
        const qint64 duration = started.msecsTo(now());
        ScheduleExecutionHistoryRepository history(*session);
        if (outcome.success) {
            schedules.finish(schedule_id, ScheduleStatus::COMPLETED);
            history.record(schedule_id, QStringLiteral("completed"), duration, emails);
            logger.info(QStringLiteral("Completed scheduled campaign %1 in %2ms (%3 emails)")
                            .arg(schedule_id)
                            .arg(duration)
                            .arg(emails));
        } else {
            schedules.finish(schedule_id, ScheduleStatus::FAILED, outcome.error);
            history.record(schedule_id, QStringLiteral("failed"), duration, emails, outcome.error);
            logger.error(
                QStringLiteral("Error executing scheduled campaign %1: %2").arg(schedule_id).arg(outcome.error));
        }
        // A failed occurrence gets a successor too; one bad send does not end the series.
        if (row->is_recurring())
            next = create_next_occurrence(*session, *row);
        guard.commit();
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error executing scheduled campaign %1: %2")
                         .arg(schedule_id)
                         .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
    return next;
}

// Treats each executing row as interrupted, so it must run while no execute is in progress.
std::vector<ScheduledCampaign> ScheduleExecutor::recover_interrupted() {
    std::vector<ScheduledCampaign> next_rows;
    std::unique_ptr<Session> session = Database::get_session();
    SessionCloser closer{*session};
    ScheduledCampaignRepository schedules(*session);
    for (const ScheduledCampaign& row : schedules.get_by_status(ScheduleStatus::EXECUTING)) {
        try {
            TransactionGuard guard(*session, QStringLiteral("recovery of schedule %1").arg(*row.id()));
            // A row that finish did not change gets no history record and no successor; the guard
            // leaves scope without a commit.
            if (!schedules.finish(*row.id(), ScheduleStatus::FAILED, INTERRUPTED))
                continue;
            const qint64 emails = CampaignStatusClaims(*session).count_delivery_logs(row.campaign_id());
            // Measured up to the moment of recovery, not to the moment the run stopped; 0 when no
            // start was stored.
            const qint64 duration = row.last_executed_at() ? row.last_executed_at()->msecsTo(now()) : 0;
            ScheduleExecutionHistoryRepository(*session).record(*row.id(), QStringLiteral("failed"), duration, emails,
                                                                INTERRUPTED);
            std::optional<ScheduledCampaign> next;
            if (row.is_recurring())
                next = create_next_occurrence(*session, row);
            guard.commit();
            logger.warning(
                QStringLiteral("Schedule %1 was left executing by an interrupted run; marked failed").arg(*row.id()));
            if (next)
                next_rows.push_back(*next);
        } catch (const std::exception& e) {
            logger.error(
                QStringLiteral("Failed to recover schedule %1: %2").arg(*row.id()).arg(QString::fromUtf8(e.what())));
        }
    }
    return next_rows;
}

QDateTime ScheduleExecutor::series_anchor(Session& session, const ScheduledCampaign& row) {
    // A series is the run of executed rows of one campaign with one recurrence
    // and zone, ending at this row; a cancelled row or another kind of row
    // marks where an earlier series ended.
    QDateTime anchor = row.scheduled_time();
    // Needs the rows latest first, as each match moves the anchor further back until the first
    // mismatch. For a daily row of 3 May, with completed rows on 2 and 1 May and a cancelled one
    // before them, the anchor is 1 May.
    for (const ScheduledCampaign& earlier : ScheduledCampaignRepository(session).get_for_campaign(row.campaign_id())) {
        if (earlier.id() == row.id() || earlier.scheduled_time() > row.scheduled_time())
            continue;
        const bool ran = earlier.status() == enum_value(ScheduleStatus::COMPLETED) ||
                         earlier.status() == enum_value(ScheduleStatus::FAILED);
        if (!ran || earlier.recurrence_type() != row.recurrence_type() || earlier.timezone() != row.timezone())
            break;
        anchor = earlier.scheduled_time();
    }
    return anchor;
}

ScheduledCampaign ScheduleExecutor::create_next_occurrence(Session& session, const ScheduledCampaign& row) {
    const QDateTime anchor = series_anchor(session, row);
    const QDateTime current = now();
    // A row run ahead of its time must not get that same time again, so the search starts no
    // earlier than the row's own time.
    const QDateTime after = std::max(row.scheduled_time(), current);
    // Asking from one second before the row's time yields the row's own place in the series. With
    // index 4 here and 8 for the next, occurrences 5, 6 and 7 were missed: 8 - 4 - 1 = 3.
    const auto [this_time, this_index] =
        timezones::occurrence_after(anchor, row.recurrence_type(), row.timezone(), row.scheduled_time().addSecs(-1));
    const auto [next_time, next_index] =
        timezones::occurrence_after(anchor, row.recurrence_type(), row.timezone(), after);
    const int skipped = next_index - this_index - 1;
    if (skipped > 0)
        logger.warning(QStringLiteral("Skipped %1 missed occurrences of campaign %2; the series resumes at %3")
                           .arg(skipped)
                           .arg(row.campaign_id())
                           .arg(to_db_text(next_time)));

    ScheduledCampaign next(row.campaign_id(), next_time, row.timezone());
    // series_anchor compares recurrence and zone, so the new row must carry both to count as part
    // of the same series.
    next.set_recurrence_type(row.recurrence_type());
    ScheduledCampaignRepository(session).create(next);
    // Keeps the campaign's own time in step with the new row; OverdueCampaigns::find reads that
    // time.
    CampaignStatusClaims(session).set_scheduled_for(row.campaign_id(), next_time);
    logger.info(QStringLiteral("Scheduled next occurrence for campaign %1 at %2")
                    .arg(row.campaign_id())
                    .arg(to_db_text(next_time)));
    return next;
}

} // namespace brevlon
