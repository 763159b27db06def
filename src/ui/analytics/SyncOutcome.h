#pragma once

namespace brevlon {

// How a sync run from the dashboard ended, which decides the rate row's colour.
enum class SyncOutcome {
    NOT_RUN,
    COMPLETE,       // every campaign synced without errors: green
    PARTIAL,        // synced, with errors listed: no green
    NOTHING_SYNCED, // ran, but no campaign could be synced: a warning
    AUTH_FAILED,    // the key or the plan was refused: red
    FAILED,         // the run failed as a whole
};

} // namespace brevlon
