#pragma once

#include "services/imap/UnsubscribeScanResult.h"
#include "services/sending/EndpointOverrides.h"
#include "ui/common/WithContextHelp.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace brevlon {

class CredentialStore;
class UnsubscribeScanWorker;

// Turns unsubscribe requests into revoked consent: addresses pasted by the
// user, or found by scanning the IMAP mailbox, are extracted, checked and
// then processed in one unit of work. Scan findings that need confirmation
// (named by someone else, or in a mail naming many addresses) are listed
// unticked and join the list only when ticked.
class ProcessUnsubscribesDialog : public WithContextHelp<QDialog> {
    Q_OBJECT

  public:
    // Tests give their own credential store and local endpoints.
    explicit ProcessUnsubscribesDialog(QWidget* parent = nullptr, CredentialStore* credentials = nullptr,
                                       EndpointOverrides endpoints = {});
    ~ProcessUnsubscribesDialog() override;

    QString _get_help_context_id() const override { return QStringLiteral("subscriber_list"); }

    void scan_inbox();
    void extract_emails();
    void process_unsubscribes();
    bool is_scanning() const { return thread_ != nullptr; }
    const QStringList& extracted() const { return extracted_; }
    // Addresses the organisation itself sends from or receives at.
    static QStringList own_addresses();
    void done(int result) override;

    QPlainTextEdit* input_area() const { return input_; }
    QPushButton* scan_button() const { return scan_button_; }
    QLabel* scan_status() const { return scan_status_; }
    QPushButton* extract_button() const { return extract_button_; }
    QPushButton* process_button() const { return process_button_; }
    QTextEdit* results_area() const { return results_; }
    QLabel* status_label() const { return status_; }
    QTreeWidget* findings_table() const { return findings_table_; }
    QPushButton* close_button() const { return close_button_; }

  private:
    void on_input_changed();
    void on_scan_finished(const brevlon::UnsubscribeScanResult& result);
    void on_finding_toggled(QTreeWidgetItem* item, int column);
    void set_scan_status(const QString& text, const QString& color, bool italic = true);
    void stop_scan();

    CredentialStore* credentials_;
    EndpointOverrides endpoints_;
    QPushButton* scan_button_ = nullptr;
    QLabel* scan_status_ = nullptr;
    QTreeWidget* findings_table_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    QPushButton* extract_button_ = nullptr;
    QPushButton* process_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QTextEdit* results_ = nullptr;
    QLabel* status_ = nullptr;
    QStringList extracted_;
    QMap<QString, UnsubscribeFinding> findings_;
    QThread* thread_ = nullptr;
    UnsubscribeScanWorker* worker_ = nullptr;
};

} // namespace brevlon
