#pragma once

#include <QList>
#include <QString>

#include <memory>

class QLockFile;

namespace brevlon {

class Session;

// A send that dies with the process (crash, kill, power cut) leaves its
// campaign in "sending", where no action can reach it. At start-up, and only
// when no other process has the database open, such campaigns are moved to
// "failed" so that Retry Send resumes them from their delivery logs.
class InterruptedSendRecovery {
  public:
    explicit InterruptedSendRecovery(const QString& database_path);
    ~InterruptedSendRecovery();

    // Takes the database's instance lock and keeps it for this object's life.
    // False while another running process holds it.
    bool claim();
    bool claimed() const;
    // The last claim failed because another running process holds the lock
    // (not because the folder is missing or unwritable).
    bool held_elsewhere() const;

    // Ids of the campaigns moved from sending to failed; nothing unless claimed.
    QList<qint64> recover(Session& session);

  private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace brevlon
