/*
 * Edits the mailbox settings used to scan for unsubscribe requests and tries them against the
 * server on a separate thread. load() fills the widgets from the settings and the credential
 * store, and store() writes them back; in between, edits live only in the widgets. The chosen
 * credential card drives a hidden check box, which store() and test_connection() read. One test is
 * tracked at a time through thread_, cancel_ and test_id_. Either on_thread_finished() or
 * cleanup() clears these, and the id keeps a late result from touching a newer test.
 */
#include "ui/settings/ImapSettingsSection.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/imap/ImapTestWorker.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ProviderCard.h"
#include "ui/settings/SettingsFields.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsProblems.h"
#include "ui/settings/SmtpSettingsGroup.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

// These ids are compared with what credential_cards_ reports as selected, so the cards must be
// built with the same constants.
const QString ImapSettingsSection::SMTP_CREDS = QStringLiteral("smtp_creds");
const QString ImapSettingsSection::SEPARATE_CREDS = QStringLiteral("separate_creds");

// The credential store, the settings and the SMTP group are held by reference and must outlive
// this widget; the endpoint overrides are copied. Both groups are built before the connections,
// which need the widget pointers that the builders set.
ImapSettingsSection::ImapSettingsSection(CredentialStore& credentials, SettingsManager& settings,
                                         const SmtpSettingsGroup& smtp, const EndpointOverrides& endpoints,
                                         QWidget* parent)
    : QWidget(parent), credentials_(credentials), settings_(settings), smtp_(smtp), endpoints_(endpoints) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled(16));
    layout->addWidget(build_scanning_group());
    layout->addWidget(build_server_group());

    // Connected before changed() is wired to the same signal further down. Qt calls slots in
    // connection order, so the mirror box already matches the card when listeners hear changed().
    connect(credential_cards_, &CardSelectionGroup::selection_changed, this,
            &ImapSettingsSection::on_credential_source_changed);
    connect(scanning_check_, &QCheckBox::toggled, this, &ImapSettingsSection::on_scanning_changed);
    // textChanged also fires for setText(), so load() and reset() emit changed() whenever they
    // alter a field, not just the user's typing.
    for (QLineEdit* edit : {host_edit_, username_edit_, password_edit_, folder_edit_})
        connect(edit, &QLineEdit::textChanged, this, &ImapSettingsSection::changed);
    connect(port_spin_, &QSpinBox::valueChanged, this, &ImapSettingsSection::changed);
    for (QCheckBox* box : {ssl_check_, scanning_check_})
        connect(box, &QCheckBox::toggled, this, &ImapSettingsSection::changed);
    connect(credential_cards_, &CardSelectionGroup::selection_changed, this, &ImapSettingsSection::changed);
    connect(test_button_, &QPushButton::clicked, this, &ImapSettingsSection::test_connection);
}

ImapSettingsSection::~ImapSettingsSection() {
    // Copied first because cleanup() empties thread_. The copy is a QPointer too, so it turns null
    // if the thread object is deleted. The child widgets still exist here, which cleanup() needs
    // when it enables the test button.
    QPointer<QThread> thread = thread_;
    cleanup();
    // A cancelled test ends within about a second; give it that long so the
    // process never tears down the mail library under a running thread.
    if (thread && thread->isRunning())
        thread->wait(3000);
}

// Holds the scanning switch and the credential cards. This group stays visible when scanning is
// off, since it carries the switch; only the cards inside it and the server group are hidden.
QGroupBox* ImapSettingsSection::build_scanning_group() {
    auto* group = new QGroupBox(QStringLiteral("Inbox Scanning (Optional)"), this);
    auto* layout = new QVBoxLayout(group);
    scanning_check_ =
        settings_fields::check("inbox_scanning_check", QStringLiteral("Enable inbox scanning for unsubscribe requests"),
                               QStringLiteral("When enabled, you can scan your inbox for unsubscribe request emails\n"
                                              "using Tools → Process Unsubscribe Requests → Scan Inbox."),
                               group);
    layout->addWidget(scanning_check_);
    credential_cards_ = new CardSelectionGroup(group);
    credential_cards_->setObjectName(QStringLiteral("imap_credential_cards"));
    credential_cards_->add_card(new ProviderCard(SMTP_CREDS, QStringLiteral("Use SMTP Credentials"),
                                                 QStringLiteral("Same username and password as your SMTP server")));
    credential_cards_->add_card(new ProviderCard(SEPARATE_CREDS, QStringLiteral("Separate IMAP Credentials"),
                                                 QStringLiteral("Different credentials for IMAP server access")));
    layout->addWidget(credential_cards_);
    // Mirrors the card choice; this is what is saved.
    use_smtp_mirror_ = new QCheckBox(group);
    use_smtp_mirror_->setObjectName(QStringLiteral("imap_use_smtp_mirror"));
    use_smtp_mirror_->setChecked(true);
    use_smtp_mirror_->hide();
    return group;
}

QGroupBox* ImapSettingsSection::build_server_group() {
    server_group_ = new QGroupBox(QStringLiteral("IMAP Server Settings"), this);
    server_group_->setObjectName(QStringLiteral("imap_server_group"));
    auto* layout = new QVBoxLayout(server_group_);
    auto* form = new QFormLayout;
    host_edit_ = settings_fields::line_edit("imap_host_edit", QStringLiteral("imap.example.com"), server_group_);
    form->addRow(QStringLiteral("IMAP Host:"), host_edit_);
    port_spin_ = settings_fields::port_spin("imap_port_spin", SettingsManager::DEFAULT_IMAP_PORT, server_group_);
    form->addRow(QStringLiteral("IMAP Port:"), port_spin_);
    ssl_check_ =
        settings_fields::check("imap_ssl_check", QStringLiteral("Use SSL encryption"), QString(), server_group_);
    ssl_check_->setChecked(true);
    form->addRow(ssl_check_);
    layout->addLayout(form);

    // The login rows sit in a widget of their own so that on_credential_source_changed() can hide
    // labels and fields with one call. The folder row goes into a second form below it and stays
    // visible.
    credentials_block_ = new QWidget(server_group_);
    credentials_block_->setObjectName(QStringLiteral("imap_credentials_block"));
    auto* credentials = new QFormLayout(credentials_block_);
    credentials->setContentsMargins(0, 0, 0, 0);
    username_edit_ = settings_fields::line_edit("imap_username_edit", QStringLiteral("username"), credentials_block_);
    credentials->addRow(QStringLiteral("IMAP Username:"), username_edit_);
    password_edit_ = settings_fields::line_edit("imap_password_edit", QString(), credentials_block_);
    password_edit_->setEchoMode(QLineEdit::Password);
    password_edit_->setAccessibleName(QStringLiteral("IMAP password"));
    credentials->addRow(QStringLiteral("IMAP Password:"), password_edit_);
    layout->addWidget(credentials_block_);

    auto* folder_form = new QFormLayout;
    folder_edit_ = settings_fields::line_edit("imap_folder_edit", QStringLiteral("INBOX"), server_group_);
    folder_edit_->setText(QStringLiteral("INBOX"));
    folder_edit_->setToolTip(QStringLiteral("The folder to scan for unsubscribe requests"));
    folder_form->addRow(QStringLiteral("Folder to Scan:"), folder_edit_);
    // test_row() receives the addresses of both members; the constructor then connects the button
    // and test_connection() writes to the label.
    folder_form->addRow(
        settings_fields::test_row(&test_button_, &test_status_, "imap_test_button", "imap_test_status", server_group_));
    layout->addLayout(folder_form);
    layout->addWidget(settings_labels::hint(
        QStringLiteral("IMAP is used to scan your inbox for unsubscribe request emails. Configure this to use the "
                       "'Scan Inbox' feature in Tools → Process Unsubscribe Requests."),
        server_group_));
    return server_group_;
}

// Copies the saved values into the widgets, then brings the visibility in line with them.
void ImapSettingsSection::load() {
    const bool use_smtp_credentials = settings_.get_imap_use_smtp_credentials();
    credential_cards_->set_selected(use_smtp_credentials ? SMTP_CREDS : SEPARATE_CREDS);
    // Set directly as well, so the mirror holds the saved choice whether or not selecting the card
    // raised a signal.
    use_smtp_mirror_->setChecked(use_smtp_credentials);
    const QString host = settings_.get_imap_host();
    host_edit_->setText(host);
    port_spin_->setValue(settings_.get_imap_port());
    ssl_check_->setChecked(settings_.get_imap_use_ssl());
    username_edit_->setText(settings_.get_imap_username());
    const QString folder = settings_.get_imap_folder();
    folder_edit_->setText(folder.isEmpty() ? QStringLiteral("INBOX") : folder);
    if (const std::optional<QString> password = credentials_.retrieve(CredentialType::IMAP_PASSWORD))
        password_edit_->setText(*password);
    // No scanning flag is read from the settings; a saved host is what turns the switch on. A host
    // of "imap.example.com" ticks the box, an empty one unticks it.
    scanning_check_->setChecked(!host.isEmpty());
    // Called by hand because toggled fires only when the state really changes. A box that already
    // had the loaded state would otherwise leave the groups with their old visibility.
    on_scanning_changed();
    on_credential_source_changed();
}

// Writes every field whether or not scanning is on. Host, username and folder are trimmed, the
// password is not, as blanks can be part of it.
void ImapSettingsSection::store() {
    settings_.set_imap_use_smtp_credentials(use_smtp_mirror_->isChecked());
    settings_.set_imap_host(host_edit_->text().trimmed());
    settings_.set_imap_port(port_spin_->value());
    settings_.set_imap_use_ssl(ssl_check_->isChecked());
    settings_.set_imap_username(username_edit_->text().trimmed());
    // A folder of blanks trims to an empty string and is saved as INBOX, the same fallback that
    // load() and test_connection() use.
    const QString folder = folder_edit_->text().trimmed();
    settings_.set_imap_folder(folder.isEmpty() ? QStringLiteral("INBOX") : folder);
    // The password goes to the credential store, and only when separate credentials are chosen. An
    // empty field writes nothing, so a password stored earlier stays in place.
    if (!use_smtp_mirror_->isChecked() && !password_edit_->text().isEmpty())
        settings_fields::store_secret(credentials_, CredentialType::IMAP_PASSWORD, password_edit_->text(),
                                      "Failed to store IMAP password: %1");
}

// Checks all four fields even while they are hidden, because store() writes host, username and
// folder in that state too. The text is passed untrimmed, and findings are collected in
// `problems`.
void ImapSettingsSection::validate(SettingsProblems& problems) const {
    problems.check_single_line("IMAP host", host_edit_->text());
    problems.check_single_line("IMAP username", username_edit_->text());
    problems.check_single_line("IMAP password", password_edit_->text());
    problems.check_single_line("IMAP folder", folder_edit_->text());
}

// Puts the widgets back to their defaults without writing to the settings or the credential store;
// that happens only in store().
void ImapSettingsSection::reset() {
    for (QLineEdit* edit : {host_edit_, username_edit_, password_edit_})
        edit->clear();
    scanning_check_->setChecked(false);
    credential_cards_->set_selected(SMTP_CREDS);
    use_smtp_mirror_->setChecked(true);
    port_spin_->setValue(SettingsManager::DEFAULT_IMAP_PORT);
    ssl_check_->setChecked(true);
    folder_edit_->setText(QStringLiteral("INBOX"));
    // As in load(), called directly because widgets that already held their defaults send no
    // signal.
    on_scanning_changed();
    on_credential_source_changed();
}

// An empty provider compares unequal to SMTP, so it disables the SMTP card but leaves the
// selection alone. Only SendGrid moves it: with "smtp_creds" selected, the choice becomes
// "separate_creds". Going back to SMTP enables the card again without selecting it.
void ImapSettingsSection::set_provider(std::optional<ProviderKind> provider) {
    const bool smtp = provider == ProviderKind::SMTP;
    credential_cards_->set_card_enabled(SMTP_CREDS, smtp,
                                        smtp ? QString() : QStringLiteral("Only available when using SMTP provider"));
    if (provider == ProviderKind::SENDGRID && credential_cards_->get_selected() == SMTP_CREDS)
        credential_cards_->set_selected(SEPARATE_CREDS);
}

bool ImapSettingsSection::scanning() const {
    return scanning_check_->isChecked();
}

std::optional<QString> ImapSettingsSection::credential_source() const {
    return credential_cards_->get_selected();
}

// Reads the box instead of taking the signal's argument, so load() and reset() can call it too.
void ImapSettingsSection::on_scanning_changed() {
    const bool scanning = scanning_check_->isChecked();
    credential_cards_->setVisible(scanning);
    server_group_->setVisible(scanning);
    emit path_changed();
}

void ImapSettingsSection::on_credential_source_changed() {
    // With no card selected the comparison is false, so the separate login fields are shown and
    // the mirror is cleared.
    const bool use_smtp = credential_cards_->get_selected() == SMTP_CREDS;
    use_smtp_mirror_->setChecked(use_smtp);
    credentials_block_->setVisible(!use_smtp);
    emit path_changed();
}

// Lets go of the running test without waiting for it. Clearing thread_ allows a new test to start
// while the old thread is still winding down.
void ImapSettingsSection::cleanup() {
    if (!thread_)
        return;
    // Results of this test are ignored from now on; the thread finishes on
    // its own (cancelled, so soon) and deletes itself and the worker.
    disconnect(thread_, nullptr, this, nullptr);
    // The flag is shared with the worker, so setting it here is valid even if the worker has
    // already been deleted.
    if (cancel_)
        cancel_->store(true);
    // Ids start at 1, so 0 matches no test. This is needed besides the disconnect above, which
    // covers signals from the thread but not the worker's own finished signal.
    test_id_ = 0;
    thread_.clear();
    cancel_.reset();
    // on_thread_finished() will no longer run for this test, so the button has to be enabled here.
    test_button_->setEnabled(true);
    logger.debug(QStringLiteral("IMAP test abandoned on cleanup"));
}

// Tests what the widgets hold now, saved or not. Everything is copied into a config on the GUI
// thread before the worker exists, and each early return leaves the button enabled and no thread
// behind.
void ImapSettingsSection::test_connection() {
    // thread_ stays set for a short while after the result has enabled the button, until the
    // thread itself has ended. A click in that gap ends here.
    if (thread_) {
        settings_labels::show_status(test_status_, QStringLiteral("Test already in progress..."), TextTone::INFO);
        return;
    }
    const QString host = host_edit_->text().trimmed();
    if (host.isEmpty()) {
        settings_labels::show_status(test_status_, QStringLiteral("Enter IMAP host first"), TextTone::WARNING);
        return;
    }
    ImapServerConfig config;
    config.host = host;
    config.port = port_spin_->value();
    config.use_ssl = ssl_check_->isChecked();
    config.timeout_seconds = IMAP_TIMEOUT;
    config.ca_file = endpoints_.ca_file;
    if (use_smtp_mirror_->isChecked()) {
        // Taken from the SMTP group itself rather than from the settings, so an SMTP login that
        // has just been typed can be tested.
        config.username = smtp_.username();
        config.password = smtp_.password();
        if (config.username.isEmpty() || config.password.isEmpty()) {
            settings_labels::show_status(test_status_, QStringLiteral("Configure SMTP credentials first"),
                                         TextTone::WARNING);
            return;
        }
    } else {
        config.username = username_edit_->text().trimmed();
        config.password = password_edit_->text();
        if (config.username.isEmpty() || config.password.isEmpty()) {
            settings_labels::show_status(test_status_, QStringLiteral("Enter IMAP username and password"),
                                         TextTone::WARNING);
            return;
        }
    }
    QString folder = folder_edit_->text().trimmed();
    if (folder.isEmpty())
        folder = QStringLiteral("INBOX");

    settings_labels::show_status(test_status_, QStringLiteral("Testing..."), TextTone::INFO);
    test_button_->setEnabled(false);

    const quint64 test_id = next_test_id_++;
    // Created without a parent, since Qt would otherwise delete it with this widget, and
    // destroying a QThread that still runs aborts the program.
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("imap_test"));
    auto* worker = new ImapTestWorker(config, folder);
    // A worker with a parent could not be moved. After the move, run() executes in the new thread
    // because started is delivered where the worker lives.
    worker->moveToThread(thread);
    thread_ = thread;
    // Fetched before the start; once the thread runs, the worker may finish and be deleted.
    cancel_ = worker->cancel_flag();
    test_id_ = test_id;

    // The chain goes from started to run(), from the worker's finished to quit(), and from the
    // thread's finished to the deletion of both objects. All of it is connected before start() so
    // that no signal is missed.
    connect(thread, &QThread::started, worker, &ImapTestWorker::run);
    connect(worker, &ImapTestWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Queued to this (GUI) thread; a test abandoned by cleanup() is ignored by its id.
    connect(worker, &ImapTestWorker::finished, this,
            [this, test_id](bool success, const QString& message) { on_test_finished(test_id, success, message); });
    connect(thread, &QThread::finished, this, [this, test_id] { on_thread_finished(test_id); });
    thread->start();
}

// Shows the result. It leaves thread_ and cancel_ alone because the thread is still ending;
// on_thread_finished() clears them.
void ImapSettingsSection::on_test_finished(quint64 test_id, bool success, const QString& message) {
    if (test_id != test_id_)
        return;
    test_button_->setEnabled(true);
    // The tone of a failure depends on the wording: a message containing "not found" in any case
    // is a warning, any other failure an error. Rewording the worker's messages can therefore
    // change the colour.
    const TextTone colour = success                                                             ? TextTone::SUCCESS
                            : message.contains(QLatin1String("not found"), Qt::CaseInsensitive) ? TextTone::WARNING
                                                                                                : TextTone::ERROR;
    settings_labels::show_status(test_status_, message, colour);
}

// The id check keeps an old thread from clearing the state of a newer test. Enabling the button
// again also covers a thread that ended without reporting a result.
void ImapSettingsSection::on_thread_finished(quint64 test_id) {
    if (test_id != test_id_)
        return;
    thread_.clear();
    cancel_.reset();
    test_id_ = 0;
    test_button_->setEnabled(true);
    logger.debug(QStringLiteral("IMAP test thread cleaned up"));
}

} // namespace brevlon
