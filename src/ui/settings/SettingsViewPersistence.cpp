// Loading, validating and saving the page, Reset to Defaults, Preview
// Changes and Export All Data.
#include "database/Database.h"
#include "services/AllDataExporter.h"
#include "services/CredentialStore.h"
#include "services/sending/EmailProvider.h"
#include "services/sendgrid/SendGridProvider.h"
#include "services/SettingsManager.h"
#include "services/imap/ImapConnectionTester.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

namespace {

// Sets a flag for the lifetime of the scope.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = previous_; }

  private:
    bool& flag_;
    bool previous_;
};

ThemeMode theme_for_index(int index) {
    switch (index) {
    case 1:
        return ThemeMode::LIGHT;
    case 2:
        return ThemeMode::DARK;
    default:
        return ThemeMode::SYSTEM;
    }
}

int index_for_theme(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::LIGHT:
        return 1;
    case ThemeMode::DARK:
        return 2;
    case ThemeMode::SYSTEM:
        break;
    }
    return 0;
}

bool is_address(const QString& text) {
    return SettingsView::EMAIL_REGEX.match(text).hasMatch();
}

} // namespace

void SettingsView::load_settings() {
    FlagScope quiet(suppress_changes_);

    provider_cards_->set_selected(settings_.get_email_provider() == QLatin1String("smtp") ? QStringLiteral("smtp")
                                                                                          : QStringLiteral("sendgrid"));
    const std::optional<QString> api_key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
    if (api_key)
        api_key_edit_->setText(*api_key);
    if (const std::optional<QString> password = credentials_.retrieve(CredentialType::SMTP_PASSWORD))
        smtp_password_edit_->setText(*password);

    smtp_host_edit_->setText(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_HOST)).toString());
    const std::optional<qlonglong> port =
        SettingsManager::to_integer(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_PORT)));
    smtp_port_spin_->setValue(port ? static_cast<int>(*port) : SettingsManager::DEFAULT_SMTP_PORT);
    smtp_tls_check_->setChecked(
        SettingsManager::to_bool(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USE_TLS)), true));
    smtp_username_edit_->setText(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString());

    font_size_spin_->setValue(settings_.get_font_size());
    theme_combo_->setCurrentIndex(index_for_theme(settings_.get_theme_mode()));
    batch_size_spin_->setValue(settings_.get_batch_size());
    rate_limit_spin_->setValue(settings_.get_rate_limit());
    retry_spin_->setValue(settings_.get_retry_count());
    daily_limit_spin_->setValue(settings_.get_daily_limit());
    track_opens_wish_ = settings_.get_track_opens();
    track_clicks_wish_ = settings_.get_track_clicks();

    org_name_edit_->setText(settings_.get_organization_name());
    org_address_edit_->setPlainText(settings_.get_organization_address());
    from_name_edit_->setText(settings_.get_sender_name());
    from_email_edit_->setText(settings_.get_sender_email());
    reply_to_edit_->setText(settings_.get_reply_to());

    unsubscribe_cards_->set_selected(settings_.get_unsubscribe_method() == QLatin1String("url")
                                         ? QStringLiteral("sendgrid_tracking")
                                         : QStringLiteral("mailto"));
    unsubscribe_email_edit_->setText(settings_.get_unsubscribe_email());

    const bool use_smtp_credentials = settings_.get_imap_use_smtp_credentials();
    imap_credential_cards_->set_selected(use_smtp_credentials ? QStringLiteral("smtp_creds")
                                                              : QStringLiteral("separate_creds"));
    imap_use_smtp_mirror_->setChecked(use_smtp_credentials);
    const QString imap_host = settings_.get_imap_host();
    imap_host_edit_->setText(imap_host);
    imap_port_spin_->setValue(settings_.get_imap_port());
    imap_ssl_check_->setChecked(settings_.get_imap_use_ssl());
    imap_username_edit_->setText(settings_.get_imap_username());
    const QString folder = settings_.get_imap_folder();
    imap_folder_edit_->setText(folder.isEmpty() ? QStringLiteral("INBOX") : folder);
    if (const std::optional<QString> password = credentials_.retrieve(CredentialType::IMAP_PASSWORD))
        imap_password_edit_->setText(*password);
    inbox_scanning_check_->setChecked(!imap_host.isEmpty());

    on_provider_changed();
    on_unsubscribe_method_changed();
    on_inbox_scanning_changed();
    on_credential_source_changed();
    update_sender_preview();
    update_banner();
    update_config_status();

    if (provider() == QLatin1String("sendgrid") && api_key && !api_key->isEmpty())
        test_sendgrid_connection();

    has_changes_ = false;
    save_status_->clear();
}

QStringList SettingsView::validate() const {
    QStringList errors;
    const QString prefix = QLatin1String(API_KEY_PREFIX);
    const QString key = api_key_edit_->text().trimmed();
    if (provider() == QLatin1String("sendgrid")) {
        // An empty field keeps the stored key, so it only counts as missing
        // when no key is stored either.
        if (key.isEmpty() && !credentials_.exists(CredentialType::SENDGRID_API_KEY))
            errors << QStringLiteral("SendGrid API key is required");
        else if (!key.isEmpty() && !key.startsWith(prefix))
            errors << QStringLiteral("SendGrid API key should start with '%1'").arg(prefix);
    } else if (provider() == QLatin1String("smtp")) {
        if (smtp_host_edit_->text().trimmed().isEmpty())
            errors << QStringLiteral("SMTP host is required");
    }
    const QString from = from_email_edit_->text().trimmed();
    if (!from.isEmpty() && !is_address(from))
        errors << QStringLiteral("Invalid sender email format");
    const QString reply_to = reply_to_edit_->text().trimmed();
    if (!reply_to.isEmpty() && !is_address(reply_to))
        errors << QStringLiteral("Invalid reply-to email format");
    // The unsubscribe address goes into every message's headers and links.
    const QString unsubscribe = unsubscribe_email_edit_->text().trimmed();
    if (!unsubscribe.isEmpty() && !is_address(unsubscribe))
        errors << QStringLiteral("Invalid unsubscribe email format");

    // Single-line values end up in protocol lines and headers, where a line
    // break would change their meaning.
    const QList<std::pair<const char*, QString>> single_line{
        {"SendGrid API key", key},
        {"SMTP host", smtp_host_edit_->text()},
        {"SMTP username", smtp_username_edit_->text()},
        {"SMTP password", smtp_password_edit_->text()},
        {"Organization name", org_name_edit_->text()},
        {"From name", from_name_edit_->text()},
        {"IMAP host", imap_host_edit_->text()},
        {"IMAP username", imap_username_edit_->text()},
        {"IMAP password", imap_password_edit_->text()},
        {"IMAP folder", imap_folder_edit_->text()},
    };
    for (const auto& [name, value] : single_line) {
        if (ImapConnectionTester::has_control_character(value))
            errors
                << QStringLiteral("%1 cannot contain line breaks or other control characters").arg(QLatin1String(name));
    }
    return errors;
}

bool SettingsView::stored_tracking_value(const QCheckBox* box, bool wish) const {
    if (box->isEnabled())
        return box->isChecked();
    // Not known yet (no connection test): keep what the user chose before.
    const std::optional<bool>& state = box == track_opens_check_ ? open_tracking_ : click_tracking_;
    return provider() == QLatin1String("sendgrid") && !state.has_value() && wish;
}

void SettingsView::store_secret(CredentialType type, const QString& value, const char* failure_log) {
    const StorageResult result = credentials_.store(type, value);
    // A success with a message kept the secret in memory only: it will not
    // survive a restart, which the user should hear about as well.
    if (!result.success || result.error_message)
        logger.warning(
            QString::fromLatin1(failure_log).arg(result.error_message.value_or(QStringLiteral("unknown error"))));
}

void SettingsView::save_settings() {
    const QStringList errors = validate();
    if (!errors.isEmpty()) {
        QStringList lines{QStringLiteral("Please fix the following errors:"), QString()};
        for (const QString& error : errors)
            lines << QStringLiteral("- ") + error;
        show_validation_errors(lines.join(QLatin1Char('\n')));
        return;
    }
    FlagScope quiet(suppress_changes_);

    const QString api_key = api_key_edit_->text().trimmed();
    if (!api_key.isEmpty())
        store_secret(CredentialType::SENDGRID_API_KEY, api_key, "Failed to store API key: %1");
    if (!smtp_password_edit_->text().isEmpty())
        store_secret(CredentialType::SMTP_PASSWORD, smtp_password_edit_->text(), "Failed to store SMTP password: %1");

    const int font_size = font_size_spin_->value();
    const ThemeMode theme = theme_for_index(theme_combo_->currentIndex());
    theme_.set_font_size(font_size);
    theme_.set_theme(theme);
    logger.info(QStringLiteral("Accessibility settings saved: font_size=%1, theme=%2")
                    .arg(font_size)
                    .arg(theme_mode_value(theme)));

    const QString org_name = org_name_edit_->text().trimmed();
    const QString org_address = org_address_edit_->toPlainText().trimmed();
    const QString sender_name = from_name_edit_->text().trimmed();
    const QString sender_email = from_email_edit_->text().trimmed();
    const QString unsubscribe_email = unsubscribe_email_edit_->text().trimmed();
    settings_.set_organization_name(org_name);
    settings_.set_organization_address(org_address);
    settings_.set_sender_name(sender_name);
    settings_.set_sender_email(sender_email);
    settings_.set_reply_to(reply_to_edit_->text().trimmed());

    settings_.set_email_provider(provider().value_or(QStringLiteral("sendgrid")));
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_HOST), smtp_host_edit_->text().trimmed());
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_PORT), smtp_port_spin_->value());
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_USE_TLS), smtp_tls_check_->isChecked());
    settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME), smtp_username_edit_->text().trimmed());

    settings_.set_unsubscribe_method(unsubscribe_cards_->get_selected() == QLatin1String("sendgrid_tracking")
                                         ? QStringLiteral("url")
                                         : QStringLiteral("mailto"));
    settings_.set_unsubscribe_email(unsubscribe_email);

    settings_.set_imap_use_smtp_credentials(imap_use_smtp_mirror_->isChecked());
    settings_.set_imap_host(imap_host_edit_->text().trimmed());
    settings_.set_imap_port(imap_port_spin_->value());
    settings_.set_imap_use_ssl(imap_ssl_check_->isChecked());
    settings_.set_imap_username(imap_username_edit_->text().trimmed());
    const QString folder = imap_folder_edit_->text().trimmed();
    settings_.set_imap_folder(folder.isEmpty() ? QStringLiteral("INBOX") : folder);
    if (!imap_use_smtp_mirror_->isChecked() && !imap_password_edit_->text().isEmpty())
        store_secret(CredentialType::IMAP_PASSWORD, imap_password_edit_->text(), "Failed to store IMAP password: %1");

    settings_.set_batch_size(batch_size_spin_->value());
    settings_.set_rate_limit(rate_limit_spin_->value());
    settings_.set_retry_count(retry_spin_->value());
    settings_.set_auto_unsubscribe(true);
    settings_.set_track_opens(stored_tracking_value(track_opens_check_, track_opens_wish_));
    settings_.set_track_clicks(stored_tracking_value(track_clicks_check_, track_clicks_wish_));
    settings_.set_daily_limit(daily_limit_spin_->value());

    settings_.sync();
    // A failed write moves the credential store to memory for good.
    update_storage_badge();
    // The providers keep the senders they built; dropping them makes the
    // next send use what was just saved (today's send counts are kept in
    // the settings and survive this).
    reset_email_provider();
    reset_sendgrid_provider();
    logger.info(QStringLiteral("Sender info saved: org=%1, address=%2, from=%3 <%4>, unsub=%5")
                    .arg(org_name, org_address.left(50), sender_name, sender_email, unsubscribe_email));

    has_changes_ = false;
    settings_labels::show_status(save_status_, QStringLiteral("Settings saved"), "#27ae60");
    logger.info(QStringLiteral("Settings saved successfully"));
    emit settings_saved();
}

void SettingsView::reset_to_defaults() {
    if (!confirm_reset())
        return;
    {
        FlagScope quiet(suppress_changes_);
        // SendGrid rather than no provider at all: a save must always store
        // a provider that can send.
        provider_cards_->set_selected(QStringLiteral("sendgrid"));
        unsubscribe_cards_->clear_selection();
        for (QLineEdit* edit : {api_key_edit_, smtp_host_edit_, smtp_username_edit_, smtp_password_edit_,
                                org_name_edit_, from_name_edit_, from_email_edit_, reply_to_edit_,
                                unsubscribe_email_edit_, imap_host_edit_, imap_username_edit_, imap_password_edit_})
            edit->clear();
        org_address_edit_->clear();
        smtp_port_spin_->setValue(SettingsManager::DEFAULT_SMTP_PORT);
        smtp_tls_check_->setChecked(true);
        inbox_scanning_check_->setChecked(false);
        imap_credential_cards_->set_selected(QStringLiteral("smtp_creds"));
        imap_use_smtp_mirror_->setChecked(true);
        imap_port_spin_->setValue(SettingsManager::DEFAULT_IMAP_PORT);
        imap_ssl_check_->setChecked(true);
        imap_folder_edit_->setText(QStringLiteral("INBOX"));
        track_opens_wish_ = true;
        track_clicks_wish_ = true;

        on_provider_changed();
        on_unsubscribe_method_changed();
        on_inbox_scanning_changed();
        on_credential_source_changed();
        update_sender_preview();
        update_banner();

        font_size_spin_->setValue(SettingsManager::DEFAULT_FONT_SIZE);
        theme_combo_->setCurrentIndex(0);
        batch_size_spin_->setValue(SettingsManager::DEFAULT_BATCH_SIZE);
        rate_limit_spin_->setValue(SettingsManager::DEFAULT_RATE_LIMIT);
        retry_spin_->setValue(SettingsManager::DEFAULT_RETRY_COUNT);
        daily_limit_spin_->setValue(SettingsManager::DEFAULT_DAILY_LIMIT);
        unsubscribe_link_check_->setChecked(true);
    }
    mark_changed();
    logger.info(QStringLiteral("Settings reset to defaults"));
}

void SettingsView::preview_changes() {
    const int font_size = font_size_spin_->value();
    const ThemeMode theme = theme_for_index(theme_combo_->currentIndex());
    theme_.apply_font_size(font_size);
    theme_.apply_theme(theme);
    logger.info(QStringLiteral("Previewing theme=%1, font_size=%2").arg(theme_mode_value(theme)).arg(font_size));
    settings_labels::show_status(save_status_, QStringLiteral("Preview active - save to keep changes"), "#3498db");
}

void SettingsView::export_all_data() {
    const QString folder = choose_export_folder();
    if (folder.isEmpty())
        return;
    const QString timestamp = AllDataExporter::timestamp_now();
    AllDataExporter::Result result;
    try {
        std::unique_ptr<Session> session = Database::get_session();
        result = AllDataExporter::export_all(*session, folder, timestamp);
        session->close();
    } catch (const std::exception& e) {
        result.success = false;
        result.error = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Failed to export data: %1").arg(result.error));
    }
    if (!result.success) {
        show_export_result(true, QStringLiteral("Export Failed"),
                           QStringLiteral("Failed to export data:\n\n") + result.error);
        return;
    }
    if (result.files.isEmpty()) {
        show_export_result(false, QStringLiteral("Export Complete"),
                           QStringLiteral("No data to export. Database is empty."));
        return;
    }
    QStringList lines{QStringLiteral("Data exported to:"), QDir::toNativeSeparators(folder), QString(),
                      QStringLiteral("Files created:")};
    for (const AllDataExporter::ExportedFile& file : result.files)
        lines << QStringLiteral("• %1 (%2 records)").arg(file.file_name).arg(file.records);
    show_export_result(false, QStringLiteral("Export Complete"), lines.join(QLatin1Char('\n')));
}

} // namespace brevlon
