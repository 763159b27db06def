// "Test Connection" of the three services: SendGrid through its Web API,
// SMTP by checking the entries, IMAP on a thread of its own.
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/imap/ImapTestWorker.h"
#include "services/sendgrid/SendGridClient.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsView.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

void SettingsView::test_sendgrid_connection() {
    const QString key = api_key_edit_->text().trimmed();
    if (key.isEmpty()) {
        settings_labels::show_status(sendgrid_test_status_, QStringLiteral("Enter an API key first"), "#e67e22");
        return;
    }
    const QString prefix = QLatin1String(API_KEY_PREFIX);
    if (!key.startsWith(prefix) || key.size() <= 20) {
        settings_labels::show_status(sendgrid_test_status_,
                                     QStringLiteral("API key should start with '%1'").arg(prefix), "#e74c3c");
        return;
    }
    settings_labels::show_status(sendgrid_test_status_, QStringLiteral("Testing connection..."), "#3498db");
    sendgrid_test_status_->repaint();

    try {
        SendGridClient client(ClientConfig::from(key, endpoints_));
        const auto [connected, message] = client.test_connection();
        if (!connected) {
            settings_labels::show_status(sendgrid_test_status_, QStringLiteral("Connection failed: ") + message,
                                         "#e74c3c");
            return;
        }
        subscription_tracking_ = client.get_subscription_tracking_status().first;
        click_tracking_ = client.get_click_tracking_status().first;
        open_tracking_ = client.get_open_tracking_status().first;

        QStringList services;
        if (*subscription_tracking_)
            services << QStringLiteral("Subscription Tracking");
        if (*click_tracking_)
            services << QStringLiteral("Click Tracking");
        if (*open_tracking_)
            services << QStringLiteral("Open Tracking");
        const QString text = services.isEmpty()
                                 ? QStringLiteral("✓ Connected | No tracking services enabled")
                                 : QStringLiteral("✓ Connected | Enabled: ") + services.join(QStringLiteral(", "));
        settings_labels::show_status(sendgrid_test_status_, text, "#27ae60");
        logger.info(QStringLiteral("SendGrid connection test successful, services: %1")
                        .arg(QLatin1Char('[') + services.join(QStringLiteral(", ")) + QLatin1Char(']')));
        update_unsubscribe_availability();
        update_tracking_checkboxes();
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        settings_labels::show_status(sendgrid_test_status_, QStringLiteral("Error: ") + error, "#e74c3c");
        logger.error(QStringLiteral("SendGrid connection test failed: %1").arg(error));
        forget_tracking_states();
        update_tracking_checkboxes();
    }
}

void SettingsView::test_smtp_connection() {
    const QString host = smtp_host_edit_->text().trimmed();
    if (host.isEmpty()) {
        settings_labels::show_status(smtp_test_status_, QStringLiteral("Enter SMTP host first"), "#e67e22");
        return;
    }
    const int port = smtp_port_spin_->value();
    settings_labels::show_status(smtp_test_status_, QStringLiteral("Configuration valid (%1:%2)").arg(host).arg(port),
                                 "#27ae60");
    logger.info(QStringLiteral("SMTP configuration validated: %1:%2").arg(host).arg(port));
}

void SettingsView::test_imap_connection() {
    if (imap_thread_) {
        settings_labels::show_status(imap_test_status_, QStringLiteral("Test already in progress..."), "#3498db");
        return;
    }
    const QString host = imap_host_edit_->text().trimmed();
    if (host.isEmpty()) {
        settings_labels::show_status(imap_test_status_, QStringLiteral("Enter IMAP host first"), "#e67e22");
        return;
    }
    ImapServerConfig config;
    config.host = host;
    config.port = imap_port_spin_->value();
    config.use_ssl = imap_ssl_check_->isChecked();
    config.timeout_seconds = IMAP_TIMEOUT;
    config.ca_file = endpoints_.ca_file;
    if (imap_use_smtp_mirror_->isChecked()) {
        config.username = smtp_username_edit_->text().trimmed();
        if (config.username.isEmpty())
            config.username =
                settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString().trimmed();
        config.password = smtp_password_edit_->text();
        if (config.password.isEmpty())
            config.password = credentials_.retrieve(CredentialType::SMTP_PASSWORD).value_or(QString());
        if (config.username.isEmpty() || config.password.isEmpty()) {
            settings_labels::show_status(imap_test_status_, QStringLiteral("Configure SMTP credentials first"),
                                         "#e67e22");
            return;
        }
    } else {
        config.username = imap_username_edit_->text().trimmed();
        config.password = imap_password_edit_->text();
        if (config.username.isEmpty() || config.password.isEmpty()) {
            settings_labels::show_status(imap_test_status_, QStringLiteral("Enter IMAP username and password"),
                                         "#e67e22");
            return;
        }
    }
    QString folder = imap_folder_edit_->text().trimmed();
    if (folder.isEmpty())
        folder = QStringLiteral("INBOX");

    settings_labels::show_status(imap_test_status_, QStringLiteral("Testing..."), "#3498db");
    imap_test_button_->setEnabled(false);

    const quint64 test_id = next_imap_test_id_++;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("imap_test"));
    auto* worker = new ImapTestWorker(config, folder);
    worker->moveToThread(thread);
    imap_thread_ = thread;
    imap_cancel_ = worker->cancel_flag();
    imap_test_id_ = test_id;

    connect(thread, &QThread::started, worker, &ImapTestWorker::run);
    connect(worker, &ImapTestWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Queued to this (GUI) thread; a test abandoned by cleanup() is ignored by its id.
    connect(worker, &ImapTestWorker::finished, this, [this, test_id](bool success, const QString& message) {
        on_imap_test_finished(test_id, success, message);
    });
    connect(thread, &QThread::finished, this, [this, test_id] { on_imap_thread_finished(test_id); });
    thread->start();
}

void SettingsView::on_imap_test_finished(quint64 test_id, bool success, const QString& message) {
    if (test_id != imap_test_id_)
        return;
    imap_test_button_->setEnabled(true);
    const char* colour = success                                                             ? "#27ae60"
                         : message.contains(QLatin1String("not found"), Qt::CaseInsensitive) ? "#e67e22"
                                                                                             : "#e74c3c";
    settings_labels::show_status(imap_test_status_, message, colour);
}

void SettingsView::on_imap_thread_finished(quint64 test_id) {
    if (test_id != imap_test_id_)
        return;
    imap_thread_.clear();
    imap_cancel_.reset();
    imap_test_id_ = 0;
    imap_test_button_->setEnabled(true);
    logger.debug(QStringLiteral("IMAP test thread cleaned up"));
}

} // namespace brevlon
