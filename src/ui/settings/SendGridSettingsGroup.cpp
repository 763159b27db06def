/*
 * Edits and stores the SendGrid API key and tests it against the account without blocking the
 * window. A test runs in a worker on its own thread and reports back through a numbered callback,
 * so that a late answer from a dropped test can be told apart and ignored. A successful test fills
 * the three tracking states, which stay empty while nothing is known. Listeners hear of them
 * through tracking_states_changed and then read the getters, so the states are set before the
 * signal is emitted.
 */
#include "ui/settings/SendGridSettingsGroup.h"

#include "services/CredentialStore.h"
#include "services/sendgrid/ClientConfig.h"
#include "services/sendgrid/SendGridTestWorker.h"
#include "ui/settings/SettingsFields.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsProblems.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

namespace {
// Long enough for a slow network, short enough that a wrong address is told soon.
constexpr int TEST_TIMEOUT_SECONDS = 15;
} // namespace

SendGridSettingsGroup::SendGridSettingsGroup(CredentialStore& credentials, const EndpointOverrides& endpoints,
                                             QWidget* parent)
    : QGroupBox(QStringLiteral("SendGrid Configuration"), parent), credentials_(credentials), endpoints_(endpoints) {
    setObjectName(QStringLiteral("sendgrid_group"));
    auto* form = new QFormLayout(this);

    auto* key_row = new QHBoxLayout;
    api_key_edit_ =
        settings_fields::line_edit("api_key_edit", QLatin1String(API_KEY_PREFIX) + QString(22, QLatin1Char('x')), this);
    api_key_edit_->setEchoMode(QLineEdit::Password);
    show_button_ = settings_fields::show_button(api_key_edit_, "api_key_show_button", this);
    // In a row of their own, the row label does not name them for screen readers.
    api_key_edit_->setAccessibleName(QStringLiteral("API key"));
    show_button_->setAccessibleName(QStringLiteral("Show API key"));
    key_row->addWidget(api_key_edit_, 1);
    key_row->addWidget(show_button_);
    form->addRow(QStringLiteral("API Key:"), key_row);

    // The helper receives the addresses of the two members, so this row has to be built before
    // test_button_ is connected below.
    form->addRow(
        settings_fields::test_row(&test_button_, &test_status_, "sendgrid_test_button", "sendgrid_test_status", this));
    auto* link = settings_labels::hint(
        QStringLiteral("<a href=\"%1\">Get your API key from SendGrid</a>").arg(QLatin1String(API_KEYS_URL)), this);
    link->setObjectName(QStringLiteral("api_key_link"));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    form->addRow(link);
    status_ = settings_fields::status_label("sendgrid_status", this);
    form->addRow(QStringLiteral("Status:"), status_);

    connect(test_button_, &QPushButton::clicked, this, &SendGridSettingsGroup::test_connection);
    // textChanged also fires for text set by code, so load() and reset() emit changed() too
    // whenever they alter the field.
    connect(api_key_edit_, &QLineEdit::textChanged, this, [this] {
        update_status();
        emit changed();
    });
    update_status();
}

// Returns true only for a non-empty key, which the tab uses to decide whether a test is worth
// starting. When no key is stored the field is left as it is.
bool SendGridSettingsGroup::load() {
    const std::optional<QString> api_key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
    if (api_key)
        api_key_edit_->setText(*api_key);
    // Setting the same text again emits no textChanged, so the label is refreshed here in any
    // case.
    update_status();
    return api_key && !api_key->isEmpty();
}

// An empty or blank field writes nothing, so clearing the field does not remove a key stored
// earlier. Surrounding spaces from pasting are trimmed off.
void SendGridSettingsGroup::store() {
    const QString api_key = api_key_edit_->text().trimmed();
    if (!api_key.isEmpty())
        settings_fields::store_secret(credentials_, CredentialType::SENDGRID_API_KEY, api_key,
                                      "Failed to store API key: %1");
}

// Presence and prefix matter only while SendGrid is active; the single-line check applies either
// way. For an active group, "abc" is reported for its prefix, while an empty field passes if a key
// is already stored.
void SendGridSettingsGroup::validate(bool active, bool require_key, SettingsProblems& problems) const {
    const QString prefix = QLatin1String(API_KEY_PREFIX);
    const QString key = api_key_edit_->text().trimmed();
    if (active) {
        // An empty field keeps the stored key, so it only counts as missing
        // when no key is stored either.
        if (key.isEmpty() && require_key && !credentials_.exists(CredentialType::SENDGRID_API_KEY))
            problems.add(QStringLiteral("SendGrid API key is required"));
        else if (!key.isEmpty() && !key.startsWith(prefix))
            problems.add(QStringLiteral("SendGrid API key should start with '%1'").arg(prefix));
    }
    problems.check_single_line("SendGrid API key", key);
}

// Clears only the field; the stored key stays, since store() skips an empty one.
void SendGridSettingsGroup::reset() {
    api_key_edit_->clear();
}

void SendGridSettingsGroup::set_active(bool active) {
    setTitle(active ? QStringLiteral("SendGrid Configuration (Active)") : QStringLiteral("SendGrid Configuration"));
}

// Emits nothing itself; the caller has to signal the change once its own updates are done.
void SendGridSettingsGroup::forget_tracking_states() {
    subscription_tracking_.reset();
    open_tracking_.reset();
    click_tracking_.reset();
}

// Judges the key by its prefix alone; whether the account accepts it is shown separately, by the
// connection test.
void SendGridSettingsGroup::update_status() {
    const QString key = api_key_edit_->text();
    if (key.startsWith(QLatin1String(API_KEY_PREFIX)))
        settings_labels::show_status(status_, QStringLiteral("Configured"), TextTone::SUCCESS, true);
    else if (!key.isEmpty())
        settings_labels::show_status(status_, QStringLiteral("Invalid key format"), TextTone::WARNING);
    else
        settings_labels::show_status(status_, QStringLiteral("Not configured"), TextTone::MUTED);
}

SendGridSettingsGroup::~SendGridSettingsGroup() {
    // Copied first because cleanup() clears thread_, and the wait below still needs the thread.
    QPointer<QThread> thread = thread_;
    cleanup();
    // The requests have their own time-outs; wait briefly so that a test
    // about to end does not outlive the mail library at exit.
    if (thread && thread->isRunning())
        thread->wait(3000);
}

// The thread is not stopped: the worker runs to its end and both objects then delete themselves.
// Setting the number to 0 makes its answer stale, because test numbers start at 1. A new test may
// begin at once: if test 1 is dropped and test 2 started, the answer of test 1 no longer matches.
void SendGridSettingsGroup::cleanup() {
    if (!thread_)
        return;
    disconnect(thread_, nullptr, this, nullptr);
    test_id_ = 0;
    thread_.clear();
    test_button_->setEnabled(true);
}

void SendGridSettingsGroup::test_connection() {
    if (thread_) {
        settings_labels::show_status(test_status_, QStringLiteral("Test already in progress..."), TextTone::INFO);
        return;
    }
    const QString key = api_key_edit_->text().trimmed();
    if (key.isEmpty()) {
        settings_labels::show_status(test_status_, QStringLiteral("Enter an API key first"), TextTone::WARNING);
        return;
    }
    const QString prefix = QLatin1String(API_KEY_PREFIX);
    // The shortest key that gets through has 21 characters, prefix included; anything shorter is
    // turned down before a thread is created.
    if (!key.startsWith(prefix) || key.size() <= 20) {
        settings_labels::show_status(test_status_, QStringLiteral("API key should start with '%1'").arg(prefix),
                                     TextTone::ERROR);
        return;
    }
    settings_labels::show_status(test_status_, QStringLiteral("Testing connection..."), TextTone::INFO);
    test_button_->setEnabled(false);
    ClientConfig config = ClientConfig::from(key, endpoints_);
    config.timeout = TEST_TIMEOUT_SECONDS;

    // Four requests of up to the time-out each: never on the GUI thread.
    const quint64 test_id = next_test_id_++;
    // Neither object gets a parent. Qt refuses to move an object with a parent to another thread,
    // and a thread owned by this group would be destroyed with it while still running, which
    // aborts the program.
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("sendgrid_test"));
    auto* worker = new SendGridTestWorker(config);
    worker->moveToThread(thread);
    // Set before the start, so that a second call finds a test in progress and returns early.
    thread_ = thread;
    test_id_ = test_id;
    // The chain that ends a test: the worker's finished signal quits the thread's event loop, and
    // the thread's own finished signal then deletes the worker and the thread.
    connect(thread, &QThread::started, worker, &SendGridTestWorker::run);
    connect(worker, &SendGridTestWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With this group as the context object, the lambda runs on the GUI thread and is not called
    // once the group is destroyed. The number is captured by value, so it stays that of this test
    // even after a later one has started.
    connect(
        worker, &SendGridTestWorker::finished, this,
        [this, test_id](bool connected, const QString& message, int subscription, int clicks, int opens, bool error) {
            on_test_finished(test_id, connected, message, subscription, clicks, opens, error);
        });
    thread->start();
}

// The clicks value comes before the opens value, in the same order as the worker's signal; both
// are plain integers, so the compiler would not notice a swap.
void SendGridSettingsGroup::on_test_finished(quint64 test_id, bool connected, const QString& message, int subscription,
                                             int clicks, int opens, bool error) {
    if (test_id != test_id_)
        return;
    // Releases the slot for the next test; the thread itself may still be winding down and is
    // deleted by its own connections.
    thread_.clear();
    test_id_ = 0;
    test_button_->setEnabled(true);
    if (error) {
        settings_labels::show_status(test_status_, QStringLiteral("Error: ") + message, TextTone::ERROR);
        logger.error(QStringLiteral("SendGrid connection test failed: %1").arg(message));
        forget_tracking_states();
        emit tracking_states_changed(false);
        return;
    }
    if (!connected) {
        settings_labels::show_status(test_status_, QStringLiteral("Connection failed: ") + message, TextTone::ERROR);
        return;
    }
    // Any value other than ON counts as off, so after a successful test all three states hold a
    // definite true or false.
    subscription_tracking_ = subscription == SendGridTestWorker::ON;
    click_tracking_ = clicks == SendGridTestWorker::ON;
    open_tracking_ = opens == SendGridTestWorker::ON;
    QStringList services;
    if (*subscription_tracking_)
        services << QStringLiteral("Subscription Tracking");
    if (*click_tracking_)
        services << QStringLiteral("Click Tracking");
    if (*open_tracking_)
        services << QStringLiteral("Open Tracking");
    // With click and open tracking on and subscription tracking off, the text ends in "Enabled:
    // Click Tracking, Open Tracking".
    const QString text = services.isEmpty()
                             ? QStringLiteral("✓ Connected | No tracking services enabled")
                             : QStringLiteral("✓ Connected | Enabled: ") + services.join(QStringLiteral(", "));
    settings_labels::show_status(test_status_, text, TextTone::SUCCESS);
    logger.info(QStringLiteral("SendGrid connection test successful, services: %1")
                    .arg(QLatin1Char('[') + services.join(QStringLiteral(", ")) + QLatin1Char(']')));
    emit tracking_states_changed(true);
}

} // namespace brevlon
