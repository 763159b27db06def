#pragma once

namespace brevlon {

struct ImportOptions {
    // Rows whose consent cell is missing (or without a consent column) are
    // consented. Off unless the user confirms it.
    bool assume_consent = false;
    // An address that already exists gets the row's name and tags (never its
    // consent) instead of being left as it was.
    bool update_existing = false;
};

} // namespace brevlon
