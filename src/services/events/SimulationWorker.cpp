/*
 * Runs one campaign's simulation to its end on the calling thread and reports only through
 * signals. run() opens its own session, so the session lives on the thread that does the work, not
 * on the one that built the worker. The optional reset and the simulation share one transaction
 * with a single commit after both.
 */
#include "services/events/SimulationWorker.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/TransactionGuard.h"
#include "services/events/EventSimulator.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("services.events.simulation_worker"));
}

SimulationWorker::SimulationWorker(qint64 campaign_id, SimulationConfig config, bool reset_first, QObject* parent)
    : QObject(parent), campaign_id_(campaign_id), config_(config), reset_first_(reset_first) {
    // A queued connection to another thread copies signal arguments through Qt's meta-type system,
    // so both types are registered before a signal can be emitted.
    qRegisterMetaType<brevlon::SimulationResult>();
    qRegisterMetaType<brevlon::SimulationReset>();
}

void SimulationWorker::run() {
    try {
        std::unique_ptr<Session> session = Database::get_session();
        SimulationResult result;
        {
            // The guard and the simulator are built on the session, so this inner block destroys
            // them before the session is closed.
            TransactionGuard guard(*session, QStringLiteral("event simulation"));
            EventSimulator simulator(*session, config_);
            // Only what an earlier simulation made goes; provider events stay.
            if (reset_first_)
                emit reset_done(simulator.reset_simulation(campaign_id_));
            // Like reset_done, progress goes out before the commit; only finished tells that the
            // changes are stored.
            simulator.set_progress_callback([this](qint64 current, qint64 total) { emit progress(current, total); });
            result = simulator.simulate_campaign_events(campaign_id_);
            guard.commit();
        }
        session->close();
        emit finished(result);
    } catch (const DatabaseError& e) {
        logger.error(QStringLiteral("Event simulation failed: %1").arg(e.message()));
        emit error(e.message());
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Event simulation failed: %1").arg(QString::fromUtf8(e.what())));
        emit error(QString::fromUtf8(e.what()));
    }
}

} // namespace brevlon
