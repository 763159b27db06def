#pragma once

#include "models/DeliveryLog.h"
#include "repositories/BaseRepository.h"

#include <QMap>

namespace brevlon {

// Delivery-log look-ups, counts and status moves. A mark operation that the
// transition table forbids throws the record's ValidationError and writes nothing.
class DeliveryLogRepository : public BaseRepository<DeliveryLog> {
  public:
    explicit DeliveryLogRepository(Session& session) : BaseRepository<DeliveryLog>(session) {}

    std::vector<DeliveryLog> get_by_campaign(qint64 campaign_id, std::optional<qint64> limit = std::nullopt,
                                             qint64 offset = 0);
    std::vector<DeliveryLog> get_by_subscriber(qint64 subscriber_id, std::optional<qint64> limit = std::nullopt,
                                               qint64 offset = 0);
    // Throws DatabaseError when the pair has several logs.
    std::optional<DeliveryLog> get_by_campaign_and_subscriber(qint64 campaign_id, qint64 subscriber_id);
    // Throws DatabaseError when several logs carry the id.
    std::optional<DeliveryLog> get_by_sendgrid_id(const QString& message_id);
    std::vector<DeliveryLog> get_by_status(DeliveryStatus status, std::optional<qint64> limit = std::nullopt,
                                           qint64 offset = 0);
    std::vector<DeliveryLog> get_by_status(const QString& status, std::optional<qint64> limit = std::nullopt,
                                           qint64 offset = 0);
    std::vector<DeliveryLog> get_campaign_logs_by_status(qint64 campaign_id, DeliveryStatus status);
    std::vector<DeliveryLog> get_campaign_logs_by_status(qint64 campaign_id, const QString& status);
    qint64 count_by_campaign(qint64 campaign_id);
    qint64 count_by_status(DeliveryStatus status);
    qint64 count_by_status(const QString& status);
    // One entry per status value (0 included) plus "total".
    QMap<QString, qint64> get_campaign_stats(qint64 campaign_id);

    DeliveryLog create_delivery(qint64 campaign_id, qint64 subscriber_id);
    std::vector<DeliveryLog> create_batch_deliveries(qint64 campaign_id, const QList<qint64>& subscriber_ids);

    std::optional<DeliveryLog> mark_sent(qint64 log_id, const QString& message_id);
    std::optional<DeliveryLog> mark_delivered(qint64 log_id);
    std::optional<DeliveryLog> mark_opened(qint64 log_id);
    std::optional<DeliveryLog> mark_clicked(qint64 log_id);
    std::optional<DeliveryLog> mark_failed(qint64 log_id, const QString& reason);
    std::optional<DeliveryLog> mark_bounced(qint64 log_id, const QString& reason);

    // A send run's own moves, one statement each. claim_for_transfer marks a
    // queued delivery as having an unknown outcome before its message is
    // handed over, so that if the run never records the answer (a crash),
    // the delivery is not sent again without the user's word; the run then
    // records what the server said, or puts the delivery back in the queue
    // when the message never left. False when the delivery was not in the
    // state the move starts from.
    bool claim_for_transfer(qint64 log_id, const QString& unknown_reason);
    bool release_claim(qint64 log_id);
    bool record_sent(qint64 log_id, const QString& message_id);
    bool record_failed(qint64 log_id, const QString& reason);

    std::vector<DeliveryLog> get_queued_for_campaign(qint64 campaign_id);
    // At most `limit` queued deliveries with an id above `after_id`, in id
    // order: a batch found by key, so a long queue is not read whole each time.
    std::vector<DeliveryLog> get_queued_after(qint64 campaign_id, qint64 after_id, qint64 limit);
    std::vector<DeliveryLog> get_failed_for_campaign(qint64 campaign_id);
    std::vector<DeliveryLog> get_bounced_for_campaign(qint64 campaign_id);

    // Puts every log of the campaign that left the queue back to sent, past the
    // transition table, so a simulation can run again. Returns how many.
    qint64 reset_campaign_to_sent(qint64 campaign_id);

  private:
    template <typename Change> std::optional<DeliveryLog> change(qint64 log_id, Change apply) {
        std::optional<DeliveryLog> log = get_by_id(log_id);
        if (!log)
            return std::nullopt;
        apply(*log);
        update(*log);
        return log;
    }
};

} // namespace brevlon
