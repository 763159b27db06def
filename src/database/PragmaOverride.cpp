/*
 * Reads a setting, changes it, and writes the old value back on destruction, so the session must
 * stay open and outlive this object.
 */
#include "database/PragmaOverride.h"

#include "database/Session.h"
#include "utils/Logger.h"

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("database.pragma_override"));

} // namespace

PragmaOverride::PragmaOverride(Session& session, const QString& name, const QString& value)
    : session_(session), name_(name) {
    try {
        const QString previous = session_.scalar(QStringLiteral("PRAGMA %1").arg(name_)).toString();
        // Run on the connection itself, since Session::query opens a transaction for any statement
        // SQLite does not report as read-only.
        session_.connection().exec(QStringLiteral("PRAGMA %1 = %2").arg(name_, value));
        // Stored only once the change has gone through; after a failure it stays empty and the
        // destructor does nothing.
        previous_ = previous;
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Setting %1 left as it was: %2").arg(name_, QString::fromUtf8(e.what())));
    }
}

PragmaOverride::~PragmaOverride() {
    if (!previous_)
        return;
    try {
        session_.connection().exec(QStringLiteral("PRAGMA %1 = %2").arg(name_, *previous_));
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Setting %1 not put back: %2").arg(name_, QString::fromUtf8(e.what())));
    }
}

} // namespace brevlon
