#pragma once

#include "services/events/SyncResult.h"
#include "services/sending/EndpointOverrides.h"
#include "ui/analytics/SyncOutcome.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace brevlon {

class ActivitySyncWorker;
class CredentialStore;

// Fetches the provider's activity for the given campaigns on a worker
// thread. While a run is in progress the dialog cannot be cancelled or
// closed; it says so instead of blocking.
class SyncEventsDialog : public QDialog {
    Q_OBJECT

  public:
    SyncEventsDialog(QList<qint64> campaign_ids, CredentialStore& credentials, EndpointOverrides endpoints,
                     QWidget* parent = nullptr);
    ~SyncEventsDialog() override;

    // The summary shown after a run.
    static QString summary_text(const SyncResult& result);
    // Whether any error says the key or the plan was refused.
    static bool is_auth_failure(const QStringList& errors);

    void start_sync();
    bool is_running() const { return thread_ != nullptr; }
    SyncOutcome outcome() const { return outcome_; }
    void reject() override;

    QPushButton* sync_button() const { return sync_button_; }
    QGroupBox* progress_group() const { return progress_group_; }
    QLabel* progress_label() const { return progress_label_; }

  signals:
    void auth_failed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void on_finished(const brevlon::SyncResult& result);
    void on_error(const QString& message);
    void end_thread();
    void refuse_while_running();

    QList<qint64> campaign_ids_;
    CredentialStore& credentials_;
    EndpointOverrides endpoints_;
    SyncOutcome outcome_ = SyncOutcome::NOT_RUN;
    QPushButton* sync_button_ = nullptr;
    QGroupBox* progress_group_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QThread* thread_ = nullptr;
    ActivitySyncWorker* worker_ = nullptr;
};

} // namespace brevlon
