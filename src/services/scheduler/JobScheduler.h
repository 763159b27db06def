#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace brevlon {

struct JobSchedulerOptions {
    int max_workers = 4;
    // Several missed runs of an interval job are run once.
    bool coalesce = true;
    // A run that would overlap a running instance beyond this is skipped.
    int max_instances = 1;
    // Seconds a run may be late and still run; a later run is dropped.
    int misfire_grace_seconds = 60;
};

// Runs one-shot and interval jobs on a small thread pool. Jobs live in memory
// only. One timing thread sleeps until the earliest job is due, so the cost
// of many jobs is a map entry each, not a timer each. Times are UTC and come
// from the injected clock; run_due_now lets a test drive it without waiting.
class JobScheduler {
  public:
    using Clock = std::function<QDateTime()>;
    using Action = std::function<void()>;

    using Options = JobSchedulerOptions;

    explicit JobScheduler(Options options = Options(), Clock clock = {});
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Both replace a job of the same id.
    void add_date_job(const QString& id, const QString& name, const QDateTime& run_at, Action action);
    // First run one interval from now unless given.
    void add_interval_job(const QString& id, const QString& name, qint64 interval_seconds, Action action,
                          std::optional<QDateTime> first_run = std::nullopt);
    bool remove_job(const QString& id);
    bool has_job(const QString& id) const;
    std::optional<QDateTime> next_run_time(const QString& id) const;
    int job_count() const;

    // Starts the timing thread; without it only run_due_now runs jobs.
    void start();
    void pause();
    void resume();
    bool is_paused() const;
    // Stops timing; with wait, returns once running jobs have ended.
    void shutdown(bool wait = true);
    bool is_shut_down() const;

    // Runs whatever is due by the clock now: on this thread, one after the
    // other, or handed to the pool. Returns how many runs were started.
    int run_due_now(bool synchronous = true);
    // Blocks until the pool is idle.
    void wait_for_idle();

  private:
    struct Job {
        QString id;
        QString name;
        Action action;
        QDateTime next_run;
        qint64 interval_seconds = 0; // 0: a one-shot job
        int running = 0;
    };
    struct Run {
        std::shared_ptr<Job> job;
    };

    std::vector<Run> take_due_locked(const QDateTime& now);
    void execute(const Run& run);
    void timing_loop();
    QDateTime now() const;

    Options options_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<QString, std::shared_ptr<Job>> jobs_;
    bool paused_ = false;
    bool stopping_ = false;
    bool shut_down_ = false;
    std::thread timer_;
    QThreadPool pool_;
};

} // namespace brevlon
