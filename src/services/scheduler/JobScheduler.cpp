/*
 * Keeps jobs in a map keyed by id and hands out the ones whose time has come. The timing thread
 * and run_due_now both go through take_due_locked, which moves each due job on and returns the
 * runs, and both pass those to execute. One mutex guards the map, the run counts and the state
 * flags. Actions run with that mutex released, so a job may itself add, remove or query jobs.
 * Shutdown is final: a later start or run_due_now has no effect.
 */
#include "services/scheduler/JobScheduler.h"

#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QRunnable>

#include <algorithm>
#include <chrono>
#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.scheduler.job_scheduler"));

// The timing thread re-reads the clock at least this often, so a clock moved
// by a test or by the system is noticed.
constexpr qint64 MAX_SLEEP_MS = 1000;

} // namespace

JobScheduler::JobScheduler(Options options, Clock clock) : options_(options), clock_(std::move(clock)) {
    pool_.setMaxThreadCount(std::max(1, options_.max_workers));
    pool_.setExpiryTimeout(-1);
}

// Joins the timing thread before the members go; destroying a joinable std::thread would end the
// program.
JobScheduler::~JobScheduler() {
    shutdown(true);
}

QDateTime JobScheduler::now() const {
    return clock_ ? clock_() : utc_now();
}

void JobScheduler::add_date_job(const QString& id, const QString& name, const QDateTime& run_at, Action action) {
    auto job = std::make_shared<Job>();
    job->id = id;
    job->name = name;
    job->action = std::move(action);
    job->next_run = run_at;
    {
        std::lock_guard lock(mutex_);
        jobs_[id] = job;
    }
    wake_.notify_all();
}

void JobScheduler::add_interval_job(const QString& id, const QString& name, qint64 interval_seconds, Action action,
                                    std::optional<QDateTime> first_run) {
    auto job = std::make_shared<Job>();
    job->id = id;
    job->name = name;
    job->action = std::move(action);
    // Zero marks a one-shot job in take_due_locked, so an interval of 0 or less becomes 1 second.
    job->interval_seconds = std::max<qint64>(1, interval_seconds);
    job->next_run = first_run.value_or(now().addSecs(job->interval_seconds));
    {
        std::lock_guard lock(mutex_);
        jobs_[id] = job;
    }
    wake_.notify_all();
}

// A run already taken holds its own shared_ptr to the job, so it still executes after the removal.
bool JobScheduler::remove_job(const QString& id) {
    std::lock_guard lock(mutex_);
    return jobs_.erase(id) > 0;
}

bool JobScheduler::has_job(const QString& id) const {
    std::lock_guard lock(mutex_);
    return jobs_.count(id) > 0;
}

std::optional<QDateTime> JobScheduler::next_run_time(const QString& id) const {
    std::lock_guard lock(mutex_);
    auto it = jobs_.find(id);
    if (it == jobs_.end())
        return std::nullopt;
    return it->second->next_run;
}

int JobScheduler::job_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(jobs_.size());
}

void JobScheduler::start() {
    std::lock_guard lock(mutex_);
    if (timer_.joinable() || shut_down_)
        return;
    timer_ = std::thread([this] { timing_loop(); });
}

void JobScheduler::pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void JobScheduler::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
}

bool JobScheduler::is_paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool JobScheduler::is_shut_down() const {
    std::lock_guard lock(mutex_);
    return shut_down_;
}

void JobScheduler::shutdown(bool wait) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        shut_down_ = true;
    }
    wake_.notify_all();
    // Joined without the mutex, which timing_loop needs to get out of its wait. A thread cannot
    // join itself.
    if (timer_.joinable() && timer_.get_id() != std::this_thread::get_id())
        timer_.join();
    if (wait)
        pool_.waitForDone();
    else
        pool_.clear();
}

// The caller must hold mutex_. A due one-shot job leaves the map here even if its run is then
// dropped or skipped.
std::vector<JobScheduler::Run> JobScheduler::take_due_locked(const QDateTime& now) {
    std::vector<Run> runs;
    std::vector<QString> finished;
    for (auto& [id, job] : jobs_) {
        if (job->next_run > now)
            continue;
        QDateTime latest_due = job->next_run;
        int missed = 0;
        if (job->interval_seconds > 0) {
            // Every run time up to now is due; the job moves to the next one after now.
            const qint64 periods = job->next_run.secsTo(now) / job->interval_seconds;
            // With next_run 12:00:00, an interval of 60 seconds and now 12:02:30, periods is 2,
            // latest_due 12:02:00 and the new next_run 12:03:00.
            latest_due = job->next_run.addSecs(periods * job->interval_seconds);
            missed = static_cast<int>(periods);
            job->next_run = latest_due.addSecs(job->interval_seconds);
        } else {
            // Erased after the loop, because erasing here would invalidate the iterator the loop
            // stands on.
            finished.push_back(id);
        }
        const int due_runs = options_.coalesce ? 1 : missed + 1;
        // Lateness counts from the latest due time, not from the first missed one: 30 seconds in
        // the example above, within the default grace of 60.
        if (latest_due.secsTo(now) > options_.misfire_grace_seconds) {
            logger.warning(QStringLiteral("Run of job \"%1\" was missed by %2 seconds")
                               .arg(job->name)
                               .arg(latest_due.secsTo(now)));
            continue;
        }
        for (int i = 0; i < due_runs; ++i) {
            if (job->running >= options_.max_instances) {
                logger.warning(QStringLiteral("Execution of job \"%1\" skipped: maximum number of running "
                                              "instances reached (%2)")
                                   .arg(job->name)
                                   .arg(options_.max_instances));
                break;
            }
            // Counted when taken, not when started, so runs still queued in the pool also use up
            // max_instances.
            ++job->running;
            runs.push_back(Run{job});
        }
    }
    for (const QString& id : finished)
        jobs_.erase(id);
    return runs;
}

void JobScheduler::execute(const Run& run) {
    try {
        run.job->action();
    } catch (const std::exception& e) {
        logger.error(
            QStringLiteral("Job \"%1\" raised an exception: %2").arg(run.job->name, QString::fromUtf8(e.what())));
    } catch (...) {
        logger.error(QStringLiteral("Job \"%1\" raised an unknown exception").arg(run.job->name));
    }
    // Reached after an exception too; otherwise the job would stay at its limit and be skipped
    // from then on.
    std::lock_guard lock(mutex_);
    --run.job->running;
}

int JobScheduler::run_due_now(bool synchronous) {
    std::vector<Run> runs;
    {
        std::lock_guard lock(mutex_);
        if (paused_ || shut_down_)
            return 0;
        runs = take_due_locked(now());
    }
    // The mutex is free again here, since execute locks it to lower the count.
    for (const Run& run : runs) {
        if (synchronous)
            execute(run);
        else
            pool_.start([this, run] { execute(run); });
    }
    return static_cast<int>(runs.size());
}

void JobScheduler::wait_for_idle() {
    pool_.waitForDone();
}

void JobScheduler::timing_loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        qint64 sleep_ms = MAX_SLEEP_MS;
        if (!paused_) {
            const QDateTime current = now();
            std::vector<Run> runs = take_due_locked(current);
            for (const Run& run : runs)
                pool_.start([this, run] { execute(run); });
            // A job due in 250 ms gives a sleep of 250; one due in an hour leaves the cap of 1000.
            // A notify ends the wait early and the next pass works it out again.
            for (const auto& [id, job] : jobs_)
                sleep_ms = std::min(sleep_ms, std::max<qint64>(1, current.msecsTo(job->next_run)));
        }
        wake_.wait_for(lock, std::chrono::milliseconds(sleep_ms));
    }
}

} // namespace brevlon
