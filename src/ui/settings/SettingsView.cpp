#include "ui/settings/SettingsView.h"

#include "services/CredentialStore.h"
#include "services/sending/EndpointDefaults.h"
#include "services/SettingsManager.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

const QRegularExpression
    SettingsView::EMAIL_REGEX(QStringLiteral("\\A[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\z"));

SettingsView::SettingsView(QWidget* parent) : SettingsView(get_credential_store(), EndpointDefaults::get(), parent) {}

SettingsView::SettingsView(CredentialStore& credentials, const EndpointOverrides& endpoints, QWidget* parent)
    : QWidget(parent), credentials_(credentials), settings_(get_settings_manager()), theme_(get_theme_manager()),
      endpoints_(endpoints) {
    build();
    connect_rules();
    load_settings();
    connect_change_signals();
    logger.info(QStringLiteral("SettingsView initialized"));
}

SettingsView::~SettingsView() {
    QPointer<QThread> thread = imap_thread_;
    cleanup();
    // A cancelled test ends within about a second; give it that long so the
    // process never tears down the mail library under a running thread.
    if (thread && thread->isRunning())
        thread->wait(3000);
}

void SettingsView::cleanup() {
    if (!imap_thread_)
        return;
    // Results of this test are ignored from now on; the thread finishes on
    // its own (cancelled, so soon) and deletes itself and the worker.
    disconnect(imap_thread_, nullptr, this, nullptr);
    if (imap_cancel_)
        imap_cancel_->store(true);
    imap_test_id_ = 0;
    imap_thread_.clear();
    imap_cancel_.reset();
    imap_test_button_->setEnabled(true);
    logger.debug(QStringLiteral("IMAP test abandoned on cleanup"));
}

void SettingsView::closeEvent(QCloseEvent* event) {
    cleanup();
    QWidget::closeEvent(event);
}

bool SettingsView::confirm_reset() {
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QStringLiteral("Reset Settings"),
                              QStringLiteral("Are you sure you want to reset all settings to defaults?\n\n"
                                             "This will not affect your stored credentials."),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void SettingsView::show_validation_errors(const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Validation Error"), text);
}

QString SettingsView::choose_export_folder() {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Export Folder"), QDir::homePath(),
                                             QFileDialog::ShowDirsOnly);
}

void SettingsView::show_export_result(bool failed, const QString& title, const QString& text) {
    if (failed)
        QMessageBox::critical(this, title, text);
    else
        QMessageBox::information(this, title, text);
}

void SettingsView::build() {
    auto* layout = new QVBoxLayout(this);
    const int gap = scaled(16);
    layout->setContentsMargins(gap, gap, gap, gap);
    layout->setSpacing(gap);
    layout->addWidget(build_header());

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settings_tabs"));
    tabs_->setDocumentMode(true);
    tabs_->addTab(scroll_page(build_provider_tab()), QStringLiteral("Email Provider"));
    tabs_->addTab(scroll_page(build_sender_tab()), QStringLiteral("Sender Info"));
    tabs_->addTab(scroll_page(build_preferences_tab()), QStringLiteral("Preferences"));
    layout->addWidget(tabs_, 1);
    layout->addWidget(build_action_row());
}

QWidget* SettingsView::build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Settings"), header);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold; color: #2c3e50;").arg(scaled(24)));
    row->addWidget(title);
    row->addStretch();
    storage_badge_ = new QLabel(header);
    storage_badge_->setObjectName(QStringLiteral("storage_badge"));
    row->addWidget(storage_badge_);
    update_storage_badge();
    return header;
}

void SettingsView::update_storage_badge() {
    const bool secure = credentials_.get_storage_info().value(QStringLiteral("is_secure")).toBool();
    const char* colour = secure ? "#27ae60" : "#e67e22";
    storage_badge_->setText(secure ? QStringLiteral("Secure storage active")
                                   : QStringLiteral("Using temporary storage"));
    storage_badge_->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %1; padding: %2px %3px; border-radius: %4px;")
            .arg(QLatin1String(colour))
            .arg(scaled(4))
            .arg(scaled(8))
            .arg(scaled(4)));
}

QWidget* SettingsView::build_action_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    save_status_ = new QLabel(row_widget);
    save_status_->setObjectName(QStringLiteral("save_status"));
    row->addWidget(save_status_);
    row->addStretch();
    reset_button_ = new QPushButton(QStringLiteral("Reset to Defaults"), row_widget);
    reset_button_->setObjectName(QStringLiteral("reset_button"));
    row->addWidget(reset_button_);
    save_button_ = new QPushButton(QStringLiteral("Save Settings"), row_widget);
    save_button_->setObjectName(QStringLiteral("save_button"));
    save_button_->setDefault(true);
    save_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #3498db; color: white; "
                                               "font-weight: bold; padding: %1px %2px; border: none; "
                                               "border-radius: %3px; }"
                                               "QPushButton:hover { background-color: #2980b9; }"
                                               "QPushButton:pressed { background-color: #1c5980; }")
                                    .arg(scaled(8))
                                    .arg(scaled(24))
                                    .arg(scaled(4)));
    row->addWidget(save_button_);
    connect(reset_button_, &QPushButton::clicked, this, &SettingsView::reset_to_defaults);
    connect(save_button_, &QPushButton::clicked, this, &SettingsView::save_settings);
    return row_widget;
}

QWidget* SettingsView::scroll_page(QWidget* content) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

void SettingsView::connect_change_signals() {
    const auto mark = [this] { mark_changed(); };
    for (QLineEdit* edit : {api_key_edit_, smtp_host_edit_, smtp_username_edit_, smtp_password_edit_,
                            unsubscribe_email_edit_, imap_host_edit_, imap_username_edit_, imap_password_edit_,
                            imap_folder_edit_, org_name_edit_, from_name_edit_, from_email_edit_, reply_to_edit_})
        connect(edit, &QLineEdit::textChanged, this, mark);
    connect(org_address_edit_, &QPlainTextEdit::textChanged, this, mark);
    for (QSpinBox* spin : {smtp_port_spin_, imap_port_spin_, font_size_spin_, batch_size_spin_, rate_limit_spin_,
                           retry_spin_, daily_limit_spin_})
        connect(spin, &QSpinBox::valueChanged, this, mark);
    for (QCheckBox* box : {smtp_tls_check_, imap_ssl_check_, inbox_scanning_check_, unsubscribe_link_check_})
        connect(box, &QCheckBox::toggled, this, mark);
    // The tracking boxes are set quietly by the rules; only the user's own
    // clicks reach here.
    connect(track_opens_check_, &QCheckBox::toggled, this, [this](bool on) {
        track_opens_wish_ = on;
        mark_changed();
    });
    connect(track_clicks_check_, &QCheckBox::toggled, this, [this](bool on) {
        track_clicks_wish_ = on;
        mark_changed();
    });
    connect(theme_combo_, &QComboBox::currentIndexChanged, this, mark);
    for (CardSelectionGroup* group : {provider_cards_, unsubscribe_cards_, imap_credential_cards_})
        connect(group, &CardSelectionGroup::selection_changed, this, mark);
}

} // namespace brevlon
