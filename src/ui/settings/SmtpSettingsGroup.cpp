/*
 * Builds the form for the SMTP server, port, encryption and login, and moves its values between
 * the widgets and two stores: the password goes through CredentialStore, the rest through
 * SettingsManager. load() fills the fields and store() writes them back; validate() only reports
 * problems, so store() does not depend on it. A connection test uses what is typed, not what is
 * stored, and runs a worker on its own thread. thread_, cancel_ and test_id_ describe the running
 * test: test_connection() sets them together, and cleanup() or on_test_finished() clears them
 * together.
 */
#include "ui/settings/SmtpSettingsGroup.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/smtp/SMTPConfig.h"
#include "services/smtp/SmtpTestWorker.h"
#include "ui/settings/SettingsFields.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsProblems.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

namespace brevlon {

// Messages from this group are logged under the settings view's module name, not under one of its
// own.
static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

namespace {
// Long enough for a slow server, short enough that a wrong host is told soon.
constexpr int TEST_TIMEOUT_SECONDS = 10;
} // namespace

SmtpSettingsGroup::SmtpSettingsGroup(CredentialStore& credentials, SettingsManager& settings,
                                     const EndpointOverrides& endpoints, QWidget* parent)
    : QGroupBox(QStringLiteral("SMTP Configuration"), parent), credentials_(credentials), settings_(settings),
      endpoints_(endpoints) {
    setObjectName(QStringLiteral("smtp_group"));
    auto* form = new QFormLayout(this);
    host_edit_ = settings_fields::line_edit("smtp_host_edit", QStringLiteral("smtp.example.com"), this);
    form->addRow(QStringLiteral("SMTP Host:"), host_edit_);
    port_spin_ = settings_fields::port_spin("smtp_port_spin", SettingsManager::DEFAULT_SMTP_PORT, this);
    form->addRow(QStringLiteral("SMTP Port:"), port_spin_);
    tls_check_ = settings_fields::check("smtp_tls_check", QStringLiteral("Use TLS encryption"), QString(), this);
    // Set before the signals are connected below, so building the form does not emit changed().
    tls_check_->setChecked(true);
    form->addRow(tls_check_);
    username_edit_ = settings_fields::line_edit("smtp_username_edit", QStringLiteral("username"), this);
    form->addRow(QStringLiteral("Username:"), username_edit_);

    auto* password_row = new QHBoxLayout;
    password_edit_ = settings_fields::line_edit("smtp_password_edit", QString(), this);
    password_edit_->setEchoMode(QLineEdit::Password);
    password_show_button_ = settings_fields::show_button(password_edit_, "smtp_password_show_button", this);
    // In a row of their own, the row label does not name them for screen readers.
    password_edit_->setAccessibleName(QStringLiteral("SMTP password"));
    password_show_button_->setAccessibleName(QStringLiteral("Show SMTP password"));
    password_row->addWidget(password_edit_, 1);
    password_row->addWidget(password_show_button_);
    form->addRow(QStringLiteral("Password:"), password_row);

    // test_row() fills in test_button_ and test_status_ through the pointers, so the clicked
    // connection below has to come after it.
    form->addRow(settings_fields::test_row(&test_button_, &test_status_, "smtp_test_button", "smtp_test_status", this));
    status_ = settings_fields::status_label("smtp_status", this);
    form->addRow(QStringLiteral("Status:"), status_);
    connect(test_button_, &QPushButton::clicked, this, &SmtpSettingsGroup::test_connection);

    // textChanged also fires for setText() and clear(), so load() and reset() emit changed() too
    // when they alter a field. The status is refreshed first, so listeners to changed() already
    // see it up to date.
    for (QLineEdit* edit : {host_edit_, username_edit_, password_edit_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            update_status();
            emit changed();
        });
    // Port and TLS play no part in the status label, so their signals are passed straight on as
    // changed().
    connect(port_spin_, &QSpinBox::valueChanged, this, &SmtpSettingsGroup::changed);
    connect(tls_check_, &QCheckBox::toggled, this, &SmtpSettingsGroup::changed);
    update_status();
}

SmtpSettingsGroup::~SmtpSettingsGroup() {
    // cleanup() clears thread_, so a copy is kept for the wait below. As a QPointer it turns null
    // if the thread object is deleted.
    QPointer<QThread> thread = thread_;
    cleanup();
    // A cancelled test ends within about a second; give it that long so the
    // process never tears down the mail library under a running thread.
    if (thread && thread->isRunning())
        thread->wait(3000);
}

// Abandons the running test without waiting for it. The thread object is not deleted here, since
// test_connection() has tied its deletion to its own finished signal.
void SmtpSettingsGroup::cleanup() {
    if (!thread_)
        return;
    // This covers the thread's signals only. The worker's finished signal stays connected, so a
    // late result can still arrive.
    disconnect(thread_, nullptr, this, nullptr);
    if (cancel_)
        cancel_->store(true);
    // Ids handed out start at 1, so 0 matches no test and on_test_finished() drops the late
    // result.
    test_id_ = 0;
    thread_.clear();
    cancel_.reset();
    test_button_->setEnabled(true);
}

// Without a stored password the password field is left as it is; the other fields are overwritten
// in any case.
void SmtpSettingsGroup::load() {
    if (const std::optional<QString> password = credentials_.retrieve(CredentialType::SMTP_PASSWORD))
        password_edit_->setText(*password);
    host_edit_->setText(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_HOST)).toString());
    // A port that is missing or cannot be read as an integer gives the default port.
    const std::optional<qlonglong> port =
        SettingsManager::to_integer(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_PORT)));
    port_spin_->setValue(port ? static_cast<int>(*port) : SettingsManager::DEFAULT_SMTP_PORT);
    tls_check_->setChecked(
        SettingsManager::to_bool(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USE_TLS)), true));
    username_edit_->setText(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString());
    // setText() emits nothing when the text stays the same, so the status is refreshed explicitly.
    update_status();
}

void SmtpSettingsGroup::store() {
    // An empty field means "keep the stored password", not "delete it": emptying the field and
    // saving leaves the credential store untouched.
    if (!password_edit_->text().isEmpty())
        settings_fields::store_secret(credentials_, CredentialType::SMTP_PASSWORD, password_edit_->text(),
                                      "Failed to store SMTP password: %1");
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_HOST), host_edit_->text().trimmed());
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_PORT), port_spin_->value());
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_USE_TLS), tls_check_->isChecked());
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME), username_edit_->text().trimmed());
}

// Only the required host depends on the provider choice. The single-line checks run even while
// SMTP is inactive, because store() writes these fields either way.
void SmtpSettingsGroup::validate(bool active, SettingsProblems& problems) const {
    if (active && host_edit_->text().trimmed().isEmpty())
        problems.add(QStringLiteral("SMTP host is required"));
    problems.check_single_line("SMTP host", host_edit_->text());
    problems.check_single_line("SMTP username", username_edit_->text());
    problems.check_single_line("SMTP password", password_edit_->text());
}

// Changes the widgets only; the settings keep their old values until store() is called. Until then
// username() and password() fall back to what is stored, because the fields are empty.
void SmtpSettingsGroup::reset() {
    for (QLineEdit* edit : {host_edit_, username_edit_, password_edit_})
        edit->clear();
    port_spin_->setValue(SettingsManager::DEFAULT_SMTP_PORT);
    tls_check_->setChecked(true);
}

void SmtpSettingsGroup::set_active(bool active) {
    setTitle(active ? QStringLiteral("SMTP Configuration (Active)") : QStringLiteral("SMTP Configuration"));
}

QString SmtpSettingsGroup::username() const {
    // Trimmed before the test, so a field holding only spaces also falls back to the stored name.
    const QString entered = username_edit_->text().trimmed();
    if (!entered.isEmpty())
        return entered;
    return settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString().trimmed();
}

QString SmtpSettingsGroup::password() const {
    // Not trimmed, unlike the username, because spaces can be part of a password.
    if (!password_edit_->text().isEmpty())
        return password_edit_->text();
    return credentials_.retrieve(CredentialType::SMTP_PASSWORD).value_or(QString());
}

// All three filled gives "Configured", and a host or username without the rest gives "Incomplete".
// A password alone still counts as "Not configured". Only the fields are looked at, not the
// stores.
void SmtpSettingsGroup::update_status() {
    const bool host = !host_edit_->text().isEmpty();
    const bool user = !username_edit_->text().isEmpty();
    const bool password = !password_edit_->text().isEmpty();
    if (host && user && password)
        settings_labels::show_status(status_, QStringLiteral("Configured"), TextTone::SUCCESS, true);
    else if (host || user)
        settings_labels::show_status(status_, QStringLiteral("Incomplete"), TextTone::WARNING);
    else
        settings_labels::show_status(status_, QStringLiteral("Not configured"), TextTone::MUTED);
}

void SmtpSettingsGroup::test_connection() {
    // thread_ is set exactly while a test is current, so at most one test at a time reports to
    // this group.
    if (thread_) {
        settings_labels::show_status(test_status_, QStringLiteral("Test already in progress..."), TextTone::INFO);
        return;
    }
    const QString host = host_edit_->text().trimmed();
    if (host.isEmpty()) {
        settings_labels::show_status(test_status_, QStringLiteral("Enter SMTP host first"), TextTone::WARNING);
        return;
    }
    const int port = port_spin_->value();
    logger.info(QStringLiteral("SMTP configuration validated: %1:%2").arg(host).arg(port));
    // The settings alone say nothing about the server: the real exchange
    // (connect, TLS, login) follows, off the GUI thread.
    settings_labels::show_status(
        test_status_, QStringLiteral("Configuration valid (%1:%2) - connecting to the server...").arg(host).arg(port),
        TextTone::INFO);
    SmtpSettings smtp;
    smtp.host = host;
    smtp.port = port;
    smtp.use_tls = tls_check_->isChecked();
    smtp.username = username_edit_->text().trimmed();
    // Taken from the field itself, not from password(), so an empty field is tested as an empty
    // password.
    smtp.password = password_edit_->text();
    SMTPConfig config = SMTPConfig::from(smtp, endpoints_);
    config.timeout = TEST_TIMEOUT_SECONDS;
    // Each test gets a flag of its own, so cancelling an old test cannot stop a newer one.
    config.cancel = std::make_shared<std::atomic_bool>(false);
    test_button_->setEnabled(false);

    // The id tells tests apart: if test 1 is dropped by cleanup() and test 2 started, test_id_ is
    // 2 and a late result carrying 1 is ignored.
    const quint64 test_id = next_test_id_++;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("smtp_test"));
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread. The worker is deleted when the thread finishes.
    auto* worker = new SmtpTestWorker(config);
    worker->moveToThread(thread);
    thread_ = thread;
    cancel_ = worker->cancel_flag();
    test_id_ = test_id;
    // All connections are made before start(), so neither the started signal nor a quick result
    // can be missed.
    connect(thread, &QThread::started, worker, &SmtpTestWorker::run);
    connect(worker, &SmtpTestWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Queued to this (GUI) thread; a test abandoned by cleanup() is ignored by its id.
    connect(worker, &SmtpTestWorker::finished, this,
            [this, test_id](bool success, const QString& message) { on_test_finished(test_id, success, message); });
    thread->start();
}

void SmtpSettingsGroup::on_test_finished(quint64 test_id, bool success, const QString& message) {
    if (test_id != test_id_)
        return;
    // Only forgets the thread, which may still be winding down and deletes itself later. From here
    // test_running() is false and a new test may start.
    thread_.clear();
    cancel_.reset();
    test_id_ = 0;
    test_button_->setEnabled(true);
    settings_labels::show_status(test_status_, message, success ? TextTone::SUCCESS : TextTone::ERROR);
    logger.info(QStringLiteral("SMTP connection test: %1").arg(success ? QStringLiteral("passed") : message));
}

} // namespace brevlon
