#pragma once

#include <QString>

namespace brevlon {

class Session;

// Rolls the session back when it leaves scope without commit(), and logs
// that it did: the one way a failed write is undone.
class TransactionGuard {
  public:
    explicit TransactionGuard(Session& session, QString what = {});
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Commits; a failing commit leaves the guard armed, so it still rolls back.
    void commit();
    // Rolls back now (the guard then does nothing more).
    void rollback();
    bool committed() const { return done_; }

  private:
    Session& session_;
    QString what_;
    bool done_ = false;
};

} // namespace brevlon
