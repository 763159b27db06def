/*
 * Undoes a transaction that was not finished explicitly: the destructor rolls back unless commit()
 * or rollback() has already set done_.
 */
#include "database/TransactionGuard.h"

#include "database/Session.h"
#include "utils/Logger.h"

#include <exception>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("database.transaction"));

TransactionGuard::TransactionGuard(Session& session, QString what) : session_(session), what_(std::move(what)) {}

TransactionGuard::~TransactionGuard() {
    if (done_)
        return;
    // A destructor is noexcept by default, so an exception leaving it would end the program; a
    // failed rollback is logged instead.
    try {
        if (session_.is_open() && session_.in_transaction()) {
            session_.rollback();
            logger.warning(what_.isEmpty() ? QStringLiteral("Rolled back an unfinished transaction")
                                           : QStringLiteral("Rolled back: %1").arg(what_));
        }
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Rollback failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TransactionGuard::commit() {
    session_.commit();
    done_ = true;
}

void TransactionGuard::rollback() {
    // Set before the session call, so if rollback() throws, the destructor does not try a second
    // time.
    done_ = true;
    if (session_.is_open())
        session_.rollback();
}

} // namespace brevlon
