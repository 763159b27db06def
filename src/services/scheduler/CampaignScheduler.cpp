/*
 * Keeps timed jobs in step with the schedule rows in the database and passes due rows to the
 * executor. start() creates the job scheduler, adds the periodic check and gives future pending
 * rows a date job; schedule_campaign() adds a job once its row is committed, and cancel_schedule()
 * removes the job before it updates the row. Date jobs and due rows found by the check both go
 * through execute_row(), which queues the next row of a series. jobs_ is reached only under
 * jobs_mutex_, which is released before jobs are run or waited for. The free functions at the end
 * manage one shared instance under a separate mutex.
 */
#include "services/scheduler/CampaignScheduler.h"

#include "database/Database.h"
#include "database/TransactionGuard.h"
#include "models/ValidationError.h"
#include "repositories/CampaignRepository.h"
#include "repositories/CampaignStatusClaims.h"
#include "repositories/ScheduleExecutionHistoryRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/scheduler/Timezones.h"
#include "utils/Logger.h"

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.scheduler.campaign_scheduler"));

} // namespace

// An empty clock is replaced by utc_now(). executor_ is built from clock_, so clock_ has to stay
// declared before it in the class. Nothing runs until start().
CampaignScheduler::CampaignScheduler(Session& session, SchedulerConfig config, SendCallback send, Clock clock)
    : session_(session), config_(config), clock_(clock ? std::move(clock) : Clock([] { return utc_now(); })),
      executor_(std::move(send), clock_) {
    logger.info(QStringLiteral("CampaignScheduler initialized"));
}

// Jobs capture this, so the job scheduler is told to shut down with wait set before the members
// those jobs use are destroyed.
CampaignScheduler::~CampaignScheduler() {
    if (state_ != SchedulerState::STOPPED)
        stop(true);
}

QDateTime CampaignScheduler::now() const {
    return clock_();
}

void CampaignScheduler::start() {
    if (state_ == SchedulerState::RUNNING) {
        logger.warning(QStringLiteral("Scheduler already running"));
        return;
    }
    state_ = SchedulerState::STARTING;
    logger.info(QStringLiteral("Starting campaign scheduler"));
    try {
        JobScheduler::Options options;
        options.max_workers = config_.max_workers;
        options.coalesce = config_.job_coalesce;
        options.max_instances = config_.job_max_instances;
        options.misfire_grace_seconds = config_.misfire_grace_time;
        auto jobs = std::make_shared<JobScheduler>(options, clock_);
        jobs->add_interval_job(CHECK_JOB_ID, QStringLiteral("Pending Job Checker"), config_.check_interval_seconds,
                               [this] { check_pending_jobs(); });
        // Without the timing thread the job scheduler is left unstarted, and run_due_now() can be
        // called to run due jobs on the caller's thread.
        if (config_.timing_thread)
            jobs->start();
        {
            // jobs_ must be set before the rows are loaded below, because add_date_job() silently
            // ignores a row while it is null.
            std::lock_guard lock(jobs_mutex_);
            jobs_ = jobs;
        }
        state_ = SchedulerState::RUNNING;

        for (const ScheduledCampaign& next : executor_.recover_interrupted())
            add_date_job(next);
        const std::vector<ScheduledCampaign> pending = ScheduledCampaignRepository(session_).get_pending();
        logger.info(QStringLiteral("Loading %1 pending schedules").arg(pending.size()));
        for (const ScheduledCampaign& row : pending) {
            // Caught for each row, so that one schedule that cannot be loaded does not stop the
            // others or the start itself.
            try {
                add_date_job(row);
            } catch (const std::exception& e) {
                logger.error(
                    QStringLiteral("Failed to load schedule %1: %2").arg(*row.id()).arg(QString::fromUtf8(e.what())));
            }
        }
        logger.info(QStringLiteral("Campaign scheduler started successfully"));
    } catch (const std::exception& e) {
        // Undoes a partial start. The pointer is taken out under the lock and shut down after it
        // is released, without waiting for jobs; the state is back to STOPPED before the caller
        // sees the exception.
        std::shared_ptr<JobScheduler> jobs;
        {
            std::lock_guard lock(jobs_mutex_);
            jobs.swap(jobs_);
        }
        if (jobs)
            jobs->shutdown(false);
        state_ = SchedulerState::STOPPED;
        logger.error(QStringLiteral("Failed to start scheduler: %1").arg(QString::fromUtf8(e.what())));
        throw;
    }
}

void CampaignScheduler::stop(bool wait) {
    if (state_ == SchedulerState::STOPPED) {
        logger.warning(QStringLiteral("Scheduler already stopped"));
        return;
    }
    state_ = SchedulerState::SHUTTING_DOWN;
    logger.info(QStringLiteral("Stopping campaign scheduler"));
    std::shared_ptr<JobScheduler> jobs;
    {
        // Only the copy is made under the lock. A job that is finishing may call add_date_job(),
        // which takes the same mutex, so waiting for jobs with the lock held could deadlock.
        std::lock_guard lock(jobs_mutex_);
        jobs = jobs_;
    }
    try {
        if (jobs)
            jobs->shutdown(wait);
    } catch (const std::exception& e) {
        // Logged and not rethrown, so that jobs_ is still dropped and the state still reaches
        // STOPPED. The destructor relies on this too.
        logger.error(QStringLiteral("Error stopping scheduler: %1").arg(QString::fromUtf8(e.what())));
    }
    {
        std::lock_guard lock(jobs_mutex_);
        jobs_.reset();
    }
    state_ = SchedulerState::STOPPED;
    logger.info(QStringLiteral("Campaign scheduler stopped"));
}

// Does nothing unless running; the job scheduler and its jobs are kept, so resume() can carry on
// with them.
void CampaignScheduler::pause() {
    if (state_ != SchedulerState::RUNNING)
        return;
    std::lock_guard lock(jobs_mutex_);
    if (jobs_)
        jobs_->pause();
    state_ = SchedulerState::PAUSED;
    logger.info(QStringLiteral("Scheduler paused"));
}

void CampaignScheduler::resume() {
    if (state_ != SchedulerState::PAUSED)
        return;
    std::lock_guard lock(jobs_mutex_);
    if (jobs_)
        jobs_->resume();
    state_ = SchedulerState::RUNNING;
    logger.info(QStringLiteral("Scheduler resumed"));
}

// Does nothing before jobs_ exists or for a row without an id. A time equal to now already counts
// as overdue: at 12:00:00 a row for 12:00:00 gets no date job, though check_pending_jobs() still
// looks for due rows in the database.
void CampaignScheduler::add_date_job(const ScheduledCampaign& row) {
    std::lock_guard lock(jobs_mutex_);
    if (!jobs_ || !row.id())
        return;
    if (row.scheduled_time() <= now()) {
        logger.info(
            QStringLiteral("Schedule %1 is overdue, skipping (will be handled by startup dialog)").arg(*row.id()));
        return;
    }
    const qint64 id = *row.id();
    // Captures the id and not the row, so the job does not act on a copy that may have gone stale
    // while it waited.
    jobs_->add_date_job(job_id(id), QStringLiteral("Campaign %1 send").arg(row.campaign_id()), row.scheduled_time(),
                        [this, id] { execute_row(id); });
    if (logger.is_enabled_for(LogLevel::Debug))
        logger.debug(QStringLiteral("Added job %1 for %2").arg(job_id(id), to_db_text(row.scheduled_time())));
}

bool CampaignScheduler::has_job_for(qint64 schedule_id) const {
    std::lock_guard lock(jobs_mutex_);
    return jobs_ && jobs_->has_job(job_id(schedule_id));
}

// Common path of date jobs, the periodic check and execute_now(). The executor returns a row only
// when there is a next one to queue; jobs_mutex_ is not held during the send.
void CampaignScheduler::execute_row(qint64 schedule_id) {
    if (std::optional<ScheduledCampaign> next = executor_.execute(schedule_id))
        add_date_job(*next);
}

ScheduledCampaign CampaignScheduler::schedule_campaign(qint64 campaign_id, const QDateTime& send_time,
                                                       const QString& timezone, RecurrenceType recurrence) {
    if (!timezones::is_valid_timezone(timezone))
        throw ValidationError(QStringLiteral("Invalid timezone: %1").arg(timezone));
    const std::optional<Campaign> campaign = CampaignRepository(session_).get_by_id(campaign_id);
    if (!campaign)
        throw ValidationError(QStringLiteral("Campaign %1 not found").arg(campaign_id));
    // The comparison is strict, so a send time equal to now is refused as well.
    if (!send_time.isValid() || send_time <= now())
        throw ValidationError(QStringLiteral("Scheduled time must be in the future"));

    // The campaign's status change and the new row share one transaction. A throw before commit()
    // leaves the guard uncommitted, so a campaign is not marked as scheduled without its row.
    TransactionGuard guard(session_, QStringLiteral("scheduling of campaign %1").arg(campaign_id));
    if (!CampaignStatusClaims(session_).mark_scheduled(campaign_id, send_time))
        throw ValidationError(QStringLiteral("Cannot schedule campaign in %1 status").arg(campaign->status()));
    // The row holds the instant in UTC and the timezone name beside it: 09:00 at an offset of
    // +02:00 is stored as 07:00 UTC.
    ScheduledCampaign row(campaign_id, send_time.toUTC(), timezone, recurrence);
    ScheduledCampaignRepository(session_).create(row);
    guard.commit();

    // Comes after the commit, so no job can exist for a row that was not stored. While the
    // scheduler is stopped or paused the row is only saved; start() loads pending rows, and the
    // periodic check reads due ones from the database.
    if (state_ == SchedulerState::RUNNING)
        add_date_job(row);
    logger.info(QStringLiteral("Scheduled campaign %1 for %2 (recurrence: %3)")
                    .arg(campaign_id)
                    .arg(to_db_text(send_time))
                    .arg(enum_value(recurrence)));
    return row;
}

bool CampaignScheduler::cancel_schedule(qint64 schedule_id) {
    ScheduledCampaignRepository schedules(session_);
    const std::optional<ScheduledCampaign> row = schedules.get_by_id(schedule_id);
    if (!row) {
        logger.warning(QStringLiteral("Scheduled campaign %1 not found").arg(schedule_id));
        return false;
    }
    if (!row->is_pending()) {
        logger.warning(QStringLiteral("Cannot cancel non-pending schedule %1").arg(schedule_id));
        return false;
    }
    {
        // The job goes first so that it does not fire while the row is being cancelled. If it has
        // already begun, cancel_if_pending() below settles which side wins.
        std::lock_guard lock(jobs_mutex_);
        if (jobs_)
            jobs_->remove_job(job_id(schedule_id));
    }
    TransactionGuard guard(session_, QStringLiteral("cancellation of schedule %1").arg(schedule_id));
    if (!schedules.cancel_if_pending(schedule_id)) {
        // Taken for sending between the read and the update.
        logger.warning(QStringLiteral("Cannot cancel non-pending schedule %1").arg(schedule_id));
        return false;
    }
    CampaignStatusClaims(session_).return_to_draft(row->campaign_id());
    guard.commit();
    logger.info(QStringLiteral("Cancelled scheduled campaign %1").arg(schedule_id));
    return true;
}

std::vector<ScheduledCampaign> CampaignScheduler::get_pending_schedules() {
    return ScheduledCampaignRepository(session_).get_pending();
}

std::vector<ScheduleExecutionHistory> CampaignScheduler::get_schedule_history(qint64 schedule_id, qint64 limit) {
    return ScheduleExecutionHistoryRepository(session_).get_for_schedule(schedule_id, limit);
}

std::vector<ScheduledCampaign> CampaignScheduler::get_overdue_campaigns() {
    return ScheduledCampaignRepository(session_).get_overdue(now());
}

int CampaignScheduler::check_pending_jobs() {
    int started = 0;
    try {
        // The clock is read once, so both queries below use the same bounds. With a late window of
        // 300 seconds, a check at 12:00:00 has 11:55:00 as its earliest time.
        const QDateTime current = now();
        // Rows later than this wait for the user's decision instead.
        const QDateTime not_before = current.addSecs(-config_.late_window_seconds());
        std::vector<ScheduledCampaign> due;
        std::vector<qint64> without_row;
        {
            // This runs on a pool thread, while session_ belongs to the window's thread, so the
            // check opens its own session. It is closed before the sends start, since they can
            // take long.
            std::unique_ptr<Session> session = Database::get_session();
            due = ScheduledCampaignRepository(*session).get_due(current, not_before);
            without_row = CampaignStatusClaims(*session).due_without_schedule_row(current, not_before);
            session->close();
        }
        for (const ScheduledCampaign& row : due) {
            logger.info(QStringLiteral("Executing pending scheduled campaign: %1").arg(*row.id()));
            execute_row(*row.id());
            ++started;
        }
        for (const qint64 campaign_id : without_row) {
            logger.info(QStringLiteral("Executing campaign %1 (no ScheduledCampaign record)").arg(campaign_id));
            // There is no schedule row to execute, so the request goes straight to the send
            // callback, with only the campaign id filled in here.
            ScheduledSendRequest request;
            request.campaign_id = campaign_id;
            if (executor_.send_callback())
                executor_.send_callback()(request);
            ++started;
        }
    } catch (const std::exception& e) {
        // An exception ends this pass and is not passed on; the returned count covers the sends
        // made before it.
        logger.error(QStringLiteral("Error checking pending jobs: %1").arg(QString::fromUtf8(e.what())));
    }
    return started;
}

int CampaignScheduler::run_due_now() {
    std::shared_ptr<JobScheduler> jobs;
    {
        // The pointer is copied and the lock released first, because the jobs run on this very
        // thread and may call add_date_job(), which would lock the same non-recursive mutex again.
        // Returns 0 when there is no job scheduler.
        std::lock_guard lock(jobs_mutex_);
        jobs = jobs_;
    }
    return jobs ? jobs->run_due_now(true) : 0;
}

namespace {

// Guards the pointer below, not the scheduler it points to.
std::mutex instance_mutex;
std::unique_ptr<CampaignScheduler> instance;

} // namespace

// The lock covers both the test and the creation, so two threads cannot each make an instance. The
// reference is valid only until reset_scheduler().
CampaignScheduler& get_scheduler(Session* session, CampaignScheduler::SendCallback send) {
    std::lock_guard lock(instance_mutex);
    if (!instance) {
        if (!session)
            throw std::invalid_argument("Session required to initialize scheduler");
        instance = std::make_unique<CampaignScheduler>(*session, SchedulerConfig(), std::move(send));
        logger.info(QStringLiteral("Global scheduler instance created"));
    }
    return *instance;
}

CampaignScheduler& start_scheduler(Session& session, CampaignScheduler::SendCallback send) {
    // get_scheduler() has released instance_mutex by the time start() runs, so loading the
    // schedules does not block the other functions here.
    CampaignScheduler& scheduler = get_scheduler(&session, std::move(send));
    if (!scheduler.is_running()) {
        scheduler.start();
        logger.info(QStringLiteral("Global scheduler started"));
    }
    return scheduler;
}

// Stops the instance but keeps it, so it can be started again. instance_mutex is held until stop()
// returns, and the other functions here wait for it.
void stop_scheduler() {
    std::lock_guard lock(instance_mutex);
    if (instance && instance->state() != SchedulerState::STOPPED) {
        instance->stop(true);
        logger.info(QStringLiteral("Global scheduler stopped"));
    }
}

void reset_scheduler() {
    // Declared outside the locked block so that the destructor, which stops the scheduler and may
    // wait for jobs, runs after the mutex is released.
    std::unique_ptr<CampaignScheduler> dropped;
    {
        std::lock_guard lock(instance_mutex);
        dropped.swap(instance);
    }
}

bool scheduler_exists() {
    std::lock_guard lock(instance_mutex);
    return instance != nullptr;
}

} // namespace brevlon
