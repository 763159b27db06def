#pragma once

#include "services/scheduler/ScheduledSendOutcome.h"
#include "services/scheduler/ScheduledSendRequest.h"
#include "services/sending/EmailServices.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace brevlon {

class EmailProvider;
class SendWorker;
class Session;

// The send of a scheduled campaign: takes the campaign (scheduled -> sending,
// once), resolves its recipients and sends through the same worker and batch
// queue as the send dialog, then marks it sent or failed. Works in a session
// of its own, so it runs on a scheduler thread or on the window's; touches
// no widget. Never throws: the outcome says how it ended.
class ScheduledCampaignSender : public QObject {
    Q_OBJECT

  public:
    // Null with the reason filled when no sender can be had.
    using ServicesSource = std::function<std::shared_ptr<EmailServices>(QString& reason)>;

    explicit ScheduledCampaignSender(ServicesSource services, QObject* parent = nullptr);
    ~ScheduledCampaignSender() override;

    static ServicesSource from_provider(std::shared_ptr<EmailProvider> provider);

    ScheduledSendOutcome send(const ScheduledSendRequest& request);
    // From any thread: running sends stop after the delivery in flight and
    // new ones are refused until resume_sending.
    void stop_all();
    void resume_sending();
    bool is_sending() const;

  signals:
    // Emitted on the sending thread; connect queued.
    void send_started(qint64 campaign_id);
    void send_ended(qint64 campaign_id, bool success);

  private:
    ScheduledSendOutcome send_claimed(Session& session, const ScheduledSendRequest& request);
    ScheduledSendOutcome fail(Session& session, qint64 campaign_id, const QString& reason);

    ServicesSource services_;
    mutable std::mutex mutex_;
    std::set<SendWorker*> running_;
    bool stopped_ = false;
};

} // namespace brevlon
