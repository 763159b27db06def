#pragma once

#include "models/Campaign.h"
#include "services/sending/BatchResult.h"
#include "services/sending/DeliveryTally.h"
#include "services/sending/EmailSenderProtocol.h"
#include "services/sending/RateLimiter.h"
#include "services/sending/ResolvedRecipients.h"
#include "ui/campaigns/send/PreSendCheck.h"
#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>

#include <memory>
#include <optional>

class QStackedWidget;
class QThread;

namespace brevlon {

class SendConfirmationPage;
class SendProgressPage;
class SendResultPage;
class SendWorker;
class Session;
struct SendProgress;

// Sends one campaign while the user watches: recipients and checks, then a
// confirmation, then the batch queue on a worker thread with progress and a
// Stop button, then the result. The campaign's status is written on the
// dialog's session (the caller's, GUI thread) only before the worker starts
// and after its thread has ended; the worker has a session of its own.
class SendCampaignDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    static constexpr int PAGE_CONFIRMATION = 0;
    static constexpr int PAGE_PROGRESS = 1;
    static constexpr int PAGE_RESULT = 2;

    // Without a sender or rate limiter (provider not configured) the dialog
    // shows why and refuses to send.
    SendCampaignDialog(Session& session, const Campaign& campaign,
                       std::shared_ptr<EmailSenderProtocol> sender = nullptr,
                       std::shared_ptr<RateLimiter> rate_limiter = nullptr,
                       std::optional<qint64> segment_id = std::nullopt, QWidget* parent = nullptr);
    // Stops a running send (after the delivery in flight) before the widgets go.
    ~SendCampaignDialog() override;

    QString geometry_id() const override { return QStringLiteral("send_campaign"); }
    QString _get_help_context_id() const override { return QStringLiteral("campaign_editor"); }

    // "Send Now": confirm, mark the campaign sending, start the worker.
    void start_send();
    // "Stop Sending": confirm, then let the worker end after its current delivery.
    void stop_send();
    bool is_sending() const { return thread_ != nullptr; }

    // Asks before abandoning a running send.
    void reject() override;

    const Campaign& campaign() const { return campaign_; }
    const QList<qint64>& recipient_ids() const { return recipients_.subscriber_ids; }
    const std::optional<BatchResult>& result() const { return result_; }
    QStackedWidget* pages() const { return pages_; }
    SendConfirmationPage* confirmation_page() const { return confirmation_; }
    SendProgressPage* progress_page() const { return progress_; }
    SendResultPage* result_page() const { return result_page_; }

  signals:
    // Success: at least one message went out and none failed.
    void send_completed(qint64 campaign_id, bool success);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void resolve_recipients();
    void run_checks();
    QString from_text() const;

    void on_progress(const SendProgress& progress);
    void on_batch_complete(const BatchResult& result);
    void on_finished(const BatchResult& result);
    void on_error(const QString& message);

    // True when no send runs any more: none was running, or the user agreed
    // to cancel it and it has been wound up.
    bool confirm_abandon_send();
    // Cancels the worker and waits for its thread; the outcome is applied.
    void cancel_and_wait();
    void end_thread();
    void conclude(const BatchResult& outcome, bool failed_outright);
    // The campaign's deliveries now; nothing when they cannot be read.
    std::optional<DeliveryTally> tally();
    void mark_campaign(bool sent);

    Session& session_;
    Campaign campaign_;
    std::shared_ptr<EmailSenderProtocol> sender_;
    std::shared_ptr<RateLimiter> rate_limiter_;
    std::optional<qint64> segment_id_;
    ResolvedRecipients recipients_;
    // Retry Send: deliveries whose outcome is unknown, sent again only when
    // the user agrees.
    QList<qint64> unknown_ids_;
    bool resend_unknown_ = false;
    DeliveryTally before_; // the deliveries as the run started
    QList<PreSendCheck> checks_;

    QStackedWidget* pages_ = nullptr;
    SendConfirmationPage* confirmation_ = nullptr;
    SendProgressPage* progress_ = nullptr;
    SendResultPage* result_page_ = nullptr;

    // Both exist only while a send runs; the worker lives in the thread.
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<SendWorker> worker_;
    std::optional<BatchResult> result_;
};

} // namespace brevlon
