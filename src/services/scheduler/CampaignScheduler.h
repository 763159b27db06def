#pragma once

#include "models/RecurrenceType.h"
#include "models/ScheduleExecutionHistory.h"
#include "models/ScheduledCampaign.h"
#include "services/scheduler/JobScheduler.h"
#include "services/scheduler/ScheduleExecutor.h"
#include "services/scheduler/SchedulerConfig.h"
#include "services/scheduler/SchedulerState.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace brevlon {

class Session;

// Sends scheduled campaigns when their time comes while the application
// runs: one timed job per pending row plus a periodic check, both executed
// on the job scheduler's pool, each run in a database session of its own.
// The send itself is the callback's. Operations called from the window use
// the session given here, on the window's thread.
class CampaignScheduler {
  public:
    using SendCallback = ScheduleExecutor::SendCallback;
    using Clock = JobScheduler::Clock;

    static inline const QString CHECK_JOB_ID = QStringLiteral("job_checker");

    CampaignScheduler(Session& session, SchedulerConfig config = SchedulerConfig(), SendCallback send = {},
                      Clock clock = {});
    ~CampaignScheduler();

    SchedulerState state() const { return state_; }
    bool is_running() const { return state_ == SchedulerState::RUNNING; }
    const SchedulerConfig& config() const { return config_; }

    // Throws when the job scheduler cannot start (the state is back to stopped).
    void start();
    void stop(bool wait = true);
    void pause();
    void resume();

    // Throws ValidationError: "Campaign {id} not found", "Scheduled time must
    // be in the future", or a campaign that is not a draft.
    ScheduledCampaign schedule_campaign(qint64 campaign_id, const QDateTime& send_time,
                                        const QString& timezone = QStringLiteral("UTC"),
                                        RecurrenceType recurrence = RecurrenceType::ONCE);
    // Only a row still pending; its campaign returns to draft if still scheduled.
    bool cancel_schedule(qint64 schedule_id);
    std::vector<ScheduledCampaign> get_pending_schedules();
    std::vector<ScheduleExecutionHistory> get_schedule_history(qint64 schedule_id, qint64 limit = 10);
    std::vector<ScheduledCampaign> get_overdue_campaigns();

    // The periodic check, callable directly. Returns how many sends it started.
    int check_pending_jobs();
    // Executes one pending row at once on this thread (the user's Send Now),
    // and schedules the series' next row.
    void execute_now(qint64 schedule_id) { execute_row(schedule_id); }
    // Runs what the job scheduler has due by the clock, on this thread.
    int run_due_now();
    // Whether a date job for the row is waiting.
    bool has_job_for(qint64 schedule_id) const;

    QDateTime now() const;
    ScheduleExecutor& executor() { return executor_; }

  private:
    void add_date_job(const ScheduledCampaign& row);
    void execute_row(qint64 schedule_id);
    static QString job_id(qint64 schedule_id) { return QStringLiteral("campaign_") + QString::number(schedule_id); }

    Session& session_;
    SchedulerConfig config_;
    Clock clock_;
    ScheduleExecutor executor_;
    std::atomic<SchedulerState> state_{SchedulerState::STOPPED};
    // Guards jobs_ itself (created and dropped on the window's thread,
    // read from job threads when a series adds its next row).
    mutable std::mutex jobs_mutex_;
    std::shared_ptr<JobScheduler> jobs_;
};

// The process-wide instance. The first call needs a session (else throws
// "Session required to initialize scheduler"); later calls ignore their arguments.
CampaignScheduler& get_scheduler(Session* session = nullptr, CampaignScheduler::SendCallback send = {});
// Gets the instance and starts it unless it runs.
CampaignScheduler& start_scheduler(Session& session, CampaignScheduler::SendCallback send = {});
void stop_scheduler();
// Stops and drops the instance (the window closing for good, tests).
void reset_scheduler();
bool scheduler_exists();

} // namespace brevlon
