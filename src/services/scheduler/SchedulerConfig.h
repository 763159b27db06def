#pragma once

namespace brevlon {

struct SchedulerConfig {
    int max_workers = 4;
    bool job_coalesce = true;
    int job_max_instances = 1;
    int misfire_grace_time = 60;
    int check_interval_seconds = 30;
    // False: no timing thread, jobs run only through run_due_now (tests
    // drive the clock themselves).
    bool timing_thread = true;

    // How late a row may be for the periodic check to send it on its own;
    // older rows wait for the user's decision in the overdue dialog.
    int late_window_seconds() const { return check_interval_seconds + misfire_grace_time; }
};

} // namespace brevlon
