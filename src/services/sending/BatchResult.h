#pragma once

#include <QStringList>

namespace brevlon {

// Counters of one batch, or of several added up.
struct BatchResult {
    int total = 0;
    int sent = 0; // retried successes included
    int failed = 0;
    int retried = 0; // successful after at least one retry
    int skipped = 0; // not attempted because of the daily limit
    int unknown = 0; // handed over without an answer; not in failed
    QStringList errors;

    void add_success() { ++sent; }
    void add_failure(const QString& error) {
        ++failed;
        errors << error;
    }
    void add_retry_success() {
        ++retried;
        ++sent;
    }
    void add_skipped() { ++skipped; }
    void add_unknown(const QString& error) {
        ++unknown;
        errors << error;
    }
    BatchResult& operator+=(const BatchResult& other) {
        total += other.total;
        sent += other.sent;
        failed += other.failed;
        retried += other.retried;
        skipped += other.skipped;
        unknown += other.unknown;
        errors += other.errors;
        return *this;
    }
};

} // namespace brevlon
