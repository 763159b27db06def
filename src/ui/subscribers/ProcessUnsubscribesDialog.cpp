/*
 * Collects addresses into one text box, extracts them, and hands the extracted list to
 * UnsubscribeProcessor. A mailbox scan runs in a worker on its own thread; its result comes back
 * as a queued call, which fills the findings table and appends the ticked addresses to the text
 * box. The text box thus feeds extraction whatever the source, and extraction has to run before
 * processing, since it is what enables the Process button. The findings map, keyed by address,
 * survives until the next scan that gets past its error check and supplies date, message id and
 * sender when an address is processed.
 */
#include "ui/subscribers/ProcessUnsubscribesDialog.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/imap/UnsubscribeAddresses.h"
#include "services/imap/UnsubscribeProcessor.h"
#include "services/imap/UnsubscribeScanWorker.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.subscribers.process_unsubscribes_dialog"));

namespace {

constexpr int IMAP_TIMEOUT_SECONDS = 15;

QLabel* grey_italic(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #666; font-style: italic;"));
    return label;
}

} // namespace

// A null store selects the shared one from get_credential_store(). The dialog keeps a plain
// pointer and never deletes it, so a store passed in has to outlive the dialog.
ProcessUnsubscribesDialog::ProcessUnsubscribesDialog(QWidget* parent, CredentialStore* credentials,
                                                     EndpointOverrides endpoints)
    : WithContextHelp<QDialog>(parent), credentials_(credentials ? credentials : &get_credential_store()),
      endpoints_(std::move(endpoints)) {
    setWindowTitle(QStringLiteral("Process Unsubscribe Requests"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // Keeps the user from shrinking the dialog below what its contents need; that minimum grows
    // when the findings table is shown.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    auto* instructions = new QLabel(QStringLiteral("Paste email addresses below, or use 'Scan Inbox' to automatically "
                                                   "find unsubscribe request emails.\nThe system will extract email "
                                                   "addresses and revoke their consent."),
                                    this);
    instructions->setStyleSheet(QStringLiteral("color: #666;"));
    instructions->setWordWrap(true);
    layout->addWidget(instructions);

    auto* scan_row = new QHBoxLayout;
    scan_button_ = new QPushButton(QStringLiteral("Scan Inbox"), this);
    scan_button_->setToolTip(QStringLiteral("Scan your inbox for unsubscribe request emails.\nConfigure IMAP settings "
                                            "in Settings → Email Provider first."));
    scan_status_ = grey_italic(QString(), this);
    scan_row->addWidget(scan_button_);
    scan_row->addWidget(scan_status_);
    scan_row->addStretch();
    layout->addLayout(scan_row);

    // What the scan found, with each request's sender and date; ticked
    // addresses are in the list below.
    findings_table_ = new QTreeWidget(this);
    findings_table_->setColumnCount(4);
    findings_table_->setHeaderLabels(
        {QStringLiteral("Address"), QStringLiteral("Sender"), QStringLiteral("Date"), QStringLiteral("Note")});
    findings_table_->setRootIsDecorated(false);
    findings_table_->setMinimumHeight(scaled(120));
    findings_table_->header()->setStretchLastSection(true);
    findings_table_->hide();
    layout->addWidget(findings_table_);

    layout->addWidget(new QLabel(QStringLiteral("Email addresses to unsubscribe:"), this));
    input_ = new QPlainTextEdit(this);
    input_->setMinimumHeight(scaled(150));
    input_->setPlaceholderText(
        QStringLiteral("Paste email addresses here...\n\nExamples:\njane.doe@example.org\njohn@example.com\n\nOr paste "
                       "entire email content - addresses will be extracted automatically.\nOr use 'Scan Inbox' to "
                       "automatically find unsubscribe requests."));
    layout->addWidget(input_);

    auto* buttons = new QHBoxLayout;
    extract_button_ = new QPushButton(QStringLiteral("Extract Emails"), this);
    extract_button_->setToolTip(QStringLiteral("Extract email addresses from the text above"));
    process_button_ = new QPushButton(QStringLiteral("Process Unsubscribes"), this);
    process_button_->setToolTip(QStringLiteral("Revoke consent for extracted email addresses"));
    // Extraction is the one step that enables this button, so it starts disabled.
    process_button_->setEnabled(false);
    close_button_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(extract_button_);
    buttons->addWidget(process_button_);
    buttons->addStretch();
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(QStringLiteral("Results:"), this));
    results_ = new QTextEdit(this);
    results_->setReadOnly(true);
    results_->setMinimumHeight(scaled(120));
    results_->setStyleSheet(QStringLiteral("background-color: #f8f9fa; font-family: monospace;"));
    layout->addWidget(results_);
    status_ = grey_italic(QString(), this);
    layout->addWidget(status_);

    connect(scan_button_, &QPushButton::clicked, this, &ProcessUnsubscribesDialog::scan_inbox);
    connect(extract_button_, &QPushButton::clicked, this, &ProcessUnsubscribesDialog::extract_emails);
    connect(process_button_, &QPushButton::clicked, this, &ProcessUnsubscribesDialog::process_unsubscribes);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
    // Fires for text set by code as well as for typing, so addresses added by a scan or a tick
    // also reset the results.
    connect(input_, &QPlainTextEdit::textChanged, this, &ProcessUnsubscribesDialog::on_input_changed);
    // itemChanged reports changes made by code too, which is why on_scan_finished blocks the
    // table's signals while it fills the rows.
    connect(findings_table_, &QTreeWidget::itemChanged, this, &ProcessUnsubscribesDialog::on_finding_toggled);
}

// Covers a dialog destroyed without passing through done(). The thread object is a child of the
// dialog, and Qt aborts the program when a QThread is destroyed while still running.
ProcessUnsubscribesDialog::~ProcessUnsubscribesDialog() {
    stop_scan();
}

// accept() and reject() both end here, so the Close button and the Escape key stop a running scan
// before the dialog finishes.
void ProcessUnsubscribesDialog::done(int result) {
    stop_scan();
    WithContextHelp<QDialog>::done(result);
}

// Ends the scan and joins its thread; does nothing when no scan exists, so it may be called
// repeatedly. A null thread_ is also what is_scanning() and scan_inbox() take as "no scan
// running", so both pointers are reset together.
void ProcessUnsubscribesDialog::stop_scan() {
    if (!thread_)
        return;
    // Called directly from the dialog's thread: a queued call would sit unhandled for as long as
    // run() occupies the worker's thread.
    worker_->cancel();
    thread_->quit();
    // Blocks the dialog until run() has returned and the thread has ended. Only then may the
    // thread object be deleted. The worker is gone by this point too, through the deleteLater
    // connected to the thread's finished signal, so it is not deleted here.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    worker_ = nullptr;
}

QStringList ProcessUnsubscribesDialog::own_addresses() {
    const SettingsManager& settings = get_settings_manager();
    QStringList own;
    for (const QString& value : {settings.get_sender_email(), settings.get_reply_to(), settings.get_unsubscribe_email(),
                                 settings.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString(),
                                 settings.get_imap_username()}) {
        const QString address = value.trimmed().toLower();
        if (UnsubscribeAddresses::is_address(address) && !own.contains(address))
            own << address;
    }
    return own;
}

// Replaces the label's whole style sheet, so colour and slant are set together each time: "#666"
// with italic gives "color: #666; font-style: italic;".
void ProcessUnsubscribesDialog::set_scan_status(const QString& text, const QString& color, bool italic) {
    scan_status_->setText(text);
    scan_status_->setStyleSheet(QStringLiteral("color: %1;%2").arg(color, italic ? " font-style: italic;" : ""));
}

// Gathers the server settings, checks them and starts the worker. Each early return comes before
// any button is disabled or any thread is created, so a refused scan leaves nothing to undo.
void ProcessUnsubscribesDialog::scan_inbox() {
    if (thread_)
        return;
    const SettingsManager& settings = get_settings_manager();
    UnsubscribeScanRequest request;
    request.server.host = settings.get_imap_host().trimmed();
    if (request.server.host.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("IMAP Not Configured"),
                             QStringLiteral("IMAP settings have not been configured.\n\nGo to Settings → Email "
                                            "Provider to configure IMAP settings first."));
        return;
    }
    // Username and password are taken from the same account, either SMTP or IMAP. A password
    // missing from the store becomes an empty string and is caught by the check below.
    if (settings.get_imap_use_smtp_credentials()) {
        request.server.username = settings.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString();
        request.server.password = credentials_->retrieve(CredentialType::SMTP_PASSWORD).value_or(QString());
    } else {
        request.server.username = settings.get_imap_username();
        request.server.password = credentials_->retrieve(CredentialType::IMAP_PASSWORD).value_or(QString());
    }
    // The username is judged without surrounding spaces and trimmed afterwards; the password is
    // used exactly as stored.
    if (request.server.username.trimmed().isEmpty() || request.server.password.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Credentials Missing"),
                             QStringLiteral("IMAP username or password not configured.\n\nGo to Settings → Email "
                                            "Provider to configure credentials."));
        return;
    }
    request.server.username = request.server.username.trimmed();
    request.server.port = settings.get_imap_port();
    request.server.use_ssl = settings.get_imap_use_ssl();
    request.server.timeout_seconds = IMAP_TIMEOUT_SECONDS;
    request.server.ca_file = endpoints_.ca_file;
    request.folder = settings.get_imap_folder().trimmed();
    // The worker gets the organisation's addresses with the request, as they stand when the scan
    // starts.
    request.own_addresses = own_addresses();

    set_scan_status(QStringLiteral("Scanning..."), QStringLiteral("#666"));
    // Extraction and processing are held back while a scan runs, because its result may still add
    // lines to the text box. The text box itself stays editable.
    scan_button_->setEnabled(false);
    extract_button_->setEnabled(false);
    process_button_->setEnabled(false);
    thread_ = new QThread(this);
    // Created without a parent because Qt refuses to move an object that has one to another
    // thread. Its deletion is therefore arranged through the thread's finished signal.
    worker_ = new UnsubscribeScanWorker(request);
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::started, worker_, &UnsubscribeScanWorker::run);
    // The queued connection makes on_scan_finished run in the dialog's thread. It touches widgets
    // and waits for the worker's thread, neither of which may happen on that thread itself.
    connect(worker_, &UnsubscribeScanWorker::finished, this, &ProcessUnsubscribesDialog::on_scan_finished,
            Qt::QueuedConnection);
    // Qt still carries out deferred deletions when a thread finishes, so the worker is destroyed
    // in the thread it lives in.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

// Joins the thread, then shows the outcome and rebuilds the findings. The result is the copy
// carried by the queued call, so it stays valid after stop_scan() has let the worker go.
void ProcessUnsubscribesDialog::on_scan_finished(const UnsubscribeScanResult& result) {
    stop_scan();
    scan_button_->setEnabled(true);
    // Process is left disabled here, since the text has to be extracted first.
    extract_button_->setEnabled(true);
    using Outcome = UnsubscribeScanResult::Outcome;
    switch (result.outcome) {
    case Outcome::FOUND:
        set_scan_status(result.status_text(), QStringLiteral("#27ae60"));
        break;
    case Outcome::NO_ADDRESSES:
        set_scan_status(result.status_text(), QStringLiteral("#e67e22"));
        break;
    // An error returns before the table is touched, so rows and findings of an earlier scan stay
    // as they were.
    case Outcome::IMAP_ERROR:
    case Outcome::ERROR:
        set_scan_status(result.status_text(), QStringLiteral("#e74c3c"));
        return;
    default:
        set_scan_status(result.status_text(), QStringLiteral("#666"));
        break;
    }

    // Setting a check state would otherwise call on_finding_toggled for each ticked row and add
    // its address to the text box, which the code further down does in one go.
    QSignalBlocker block(findings_table_);
    findings_table_->clear();
    findings_.clear();
    QStringList applied;
    for (const UnsubscribeFinding& finding : result.findings) {
        // Inserting an address twice keeps the later finding in the map, although each finding
        // gets a row of its own.
        findings_.insert(finding.address, finding);
        auto* item = new QTreeWidgetItem(findings_table_);
        item->setText(0, finding.address);
        item->setText(1, finding.sender);
        item->setText(2, finding.date ? finding.date->toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
        item->setText(3, finding.needs_confirmation ? finding.note + QStringLiteral(" - tick to include")
                                                    : QStringLiteral("Requested by the subscriber"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Tick and text box start out in agreement: ticked addresses are collected for the text
        // box, unticked ones wait for on_finding_toggled.
        item->setCheckState(0, finding.needs_confirmation ? Qt::Unchecked : Qt::Checked);
        if (!finding.needs_confirmation)
            applied << finding.address;
    }
    // These rows get no check state, so they show no check box. Their first column holds text such
    // as "(message 3)" rather than an address from the findings map.
    for (const SkippedRequest& skipped : result.skipped) {
        auto* item = new QTreeWidgetItem(findings_table_);
        item->setText(0, QStringLiteral("(message %1)").arg(skipped.number));
        item->setText(1, skipped.sender);
        item->setText(3, QStringLiteral("Skipped: ") + skipped.reason);
        item->setForeground(3, QColor(QStringLiteral("#e67e22")));
    }
    for (const QString& own : result.own_addresses_ignored) {
        auto* item = new QTreeWidgetItem(findings_table_);
        item->setText(0, own);
        item->setText(3, QStringLiteral("The organisation's own address - never unsubscribed"));
    }
    findings_table_->setVisible(findings_table_->topLevelItemCount() > 0);
    findings_table_->resizeColumnToContents(0);
    // Adds to what the user already typed instead of replacing it: one existing line and two
    // applied addresses make three lines. Setting the text triggers on_input_changed, which clears
    // older results.
    if (!applied.isEmpty()) {
        const QString existing = input_->toPlainText().trimmed();
        input_->setPlainText(existing.isEmpty() ? applied.join(QLatin1Char('\n'))
                                                : existing + QLatin1Char('\n') + applied.join(QLatin1Char('\n')));
    }
}

// Mirrors a tick in the text box. Changes outside the first column and rows that are not findings,
// such as skipped messages, are ignored. An address counts as present when a whole line equals it,
// letter case included.
void ProcessUnsubscribesDialog::on_finding_toggled(QTreeWidgetItem* item, int column) {
    if (column != 0 || !findings_.contains(item->text(0)))
        return;
    const QString address = item->text(0);
    QStringList lines = input_->toPlainText().split(QLatin1Char('\n'));
    if (item->checkState(0) == Qt::Checked) {
        // Avoids a second copy when the user has already entered the address on a line of its own.
        if (!lines.contains(address)) {
            const QString existing = input_->toPlainText().trimmed();
            input_->setPlainText(existing.isEmpty() ? address : existing + QLatin1Char('\n') + address);
        }
    } else {
        // Removes every line equal to the address, so repeated copies go as well.
        lines.removeAll(address);
        input_->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

// The shown results belong to the text they were made from, so any change clears them and turns
// Process off until extract_emails() runs again.
void ProcessUnsubscribesDialog::on_input_changed() {
    results_->clear();
    status_->clear();
    process_button_->setEnabled(false);
}

// Stores the list that process_unsubscribes() will use. The output goes to the results area and
// not to the input, so on_input_changed does not fire and the button stays enabled.
void ProcessUnsubscribesDialog::extract_emails() {
    extracted_ = UnsubscribeAddresses::extract(input_->toPlainText());
    if (extracted_.isEmpty()) {
        results_->setPlainText(QStringLiteral("No email addresses found in the input text."));
        process_button_->setEnabled(false);
        status_->setText(QStringLiteral("Enter or paste email addresses above."));
        return;
    }
    results_->setPlainText(QStringLiteral("Found %1 unique email address(es):\n\n%2")
                               .arg(extracted_.size())
                               .arg(extracted_.join(QLatin1Char('\n'))));
    process_button_->setEnabled(true);
    status_->setText(QStringLiteral("Ready to process %1 email(s). Click 'Process Unsubscribes' to continue.")
                         .arg(extracted_.size()));
}

// Processes the list from the last extraction, not the raw text. A failure leaves list and button
// untouched, so the user can try again.
void ProcessUnsubscribesDialog::process_unsubscribes() {
    if (extracted_.isEmpty())
        return;
    QList<UnsubscribeItem> items;
    for (const QString& address : extracted_) {
        // An address without a finding goes in with no date and with empty message id and sender.
        // For a scanned one, these come from its mail.
        UnsubscribeItem item{address, std::nullopt, QString(), QString()};
        if (findings_.contains(address)) {
            const UnsubscribeFinding& f = findings_[address];
            item = UnsubscribeItem{address, f.date, f.message_id, f.sender};
        }
        items << item;
    }
    // The organisation's addresses are read afresh, so a setting changed since the scan already
    // counts.
    const UnsubscribeProcessResult result = UnsubscribeProcessor::process(items, own_addresses());
    QSignalBlocker block(input_);
    if (!result.success) {
        results_->setPlainText(QStringLiteral("Processing failed; no subscriber was changed.\n\n%1").arg(result.error));
        status_->setText(QStringLiteral("Error: %1").arg(result.error));
        status_->setStyleSheet(QStringLiteral("color: #e74c3c; font-style: italic;"));
        return;
    }
    results_->setPlainText(result.report());
    // The number in the status line covers revoked items alone: with five addresses of which three
    // were revoked, it says 3.
    const int processed = result.count(UnsubscribeProcessResult::Kind::REVOKED);
    status_->setText(QStringLiteral("Done! %1 subscriber(s) unsubscribed.").arg(processed));
    status_->setStyleSheet(QStringLiteral("color: #27ae60; font-style: italic;"));
    // Keeps the same list from being submitted twice in a row; the next successful extraction
    // enables the button again.
    process_button_->setEnabled(false);
}

} // namespace brevlon
