/*
 * Uses a lock file named after the database to tell whether another process has it open, then
 * marks campaigns still in sending as failed. claim must succeed before recover does anything,
 * because such a campaign may belong to a live run elsewhere.
 */
#include "services/sending/InterruptedSendRecovery.h"

#include "database/Session.h"
#include "database/TransactionGuard.h"
#include "repositories/CampaignRepository.h"
#include "utils/Logger.h"

#include <QLockFile>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.send_recovery"));

InterruptedSendRecovery::InterruptedSendRecovery(const QString& database_path)
    : lock_(std::make_unique<QLockFile>(database_path + QStringLiteral(".instance-lock"))) {
    // A lock left by a dead process is taken over at once, whatever its age.
    lock_->setStaleLockTime(0);
}

InterruptedSendRecovery::~InterruptedSendRecovery() = default;

bool InterruptedSendRecovery::claim() {
    // QLockFile must not be locked again by its holder, so a repeated claim answers here.
    if (lock_->isLocked())
        return true;
    // A timeout of 0 means a single attempt, so a held lock does not delay the caller.
    if (lock_->tryLock(0))
        return true;
    logger.warning(QStringLiteral("Another running instance uses this database; campaigns left sending are not "
                                  "touched"));
    return false;
}

bool InterruptedSendRecovery::held_elsewhere() const {
    // Tells something only after claim was tried; before that no error is set and the answer is
    // false.
    return !lock_->isLocked() && lock_->error() == QLockFile::LockFailedError;
}

bool InterruptedSendRecovery::claimed() const {
    return lock_->isLocked();
}

QList<qint64> InterruptedSendRecovery::recover(Session& session) {
    QList<qint64> recovered;
    if (!claimed())
        return recovered;
    try {
        TransactionGuard guard(session, QStringLiteral("recover interrupted sends"));
        CampaignRepository campaigns(session);
        for (const Campaign& campaign : campaigns.get_sending()) {
            campaigns.mark_failed(*campaign.id());
            recovered << *campaign.id();
            logger.warning(QStringLiteral("Campaign '%1' (id %2) was left sending by an interrupted run; marked "
                                          "failed so Retry Send can resume it")
                               .arg(campaign.name())
                               .arg(*campaign.id()));
        }
        guard.commit();
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to recover interrupted sends: %1").arg(QString::fromUtf8(e.what())));
        // The commit was not completed, so ids gathered before the exception must not be reported
        // as moved.
        recovered.clear();
    }
    return recovered;
}

} // namespace brevlon
