#pragma once

#include "services/events/SimulationConfig.h"
#include "services/events/SimulationResult.h"

#include <QObject>

namespace brevlon {

// One simulation run for one campaign, in a session of its own committed
// once at the end. Meant to be moved to a QThread and started from its
// started signal; run() may equally be called directly. Takes ids only.
class SimulationWorker : public QObject {
    Q_OBJECT

  public:
    SimulationWorker(qint64 campaign_id, SimulationConfig config, bool reset_first, QObject* parent = nullptr);

    // Ends with finished or error; never throws.
    void run();

  signals:
    void progress(qint64 current, qint64 total);
    void reset_done(const brevlon::SimulationReset& reset);
    void finished(const brevlon::SimulationResult& result);
    void error(const QString& message);

  private:
    qint64 campaign_id_;
    SimulationConfig config_;
    bool reset_first_;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::SimulationReset)
