#pragma once

#include <QString>

namespace brevlon::test {

// Points the application's settings store at a temporary folder for the rest
// of the process, so tests never touch the real user's settings, and the
// default provider endpoints at the local test peers (or at a closed local
// port), so no window under test reaches a public service. Call
// install() before anything reads the settings (the process-wide settings
// manager keeps the file it opened first).
class TestSettings {
  public:
    // Idempotent; returns the folder that now holds the store.
    static QString install();
    // The store's file (exists once something was written and synced).
    static QString file_path();
    // Removes every key and flushes the empty store.
    static void clear();
};

} // namespace brevlon::test
