// The "Sender Info" and "Preferences" tabs.
#include "database/DatabaseConfig.h"
#include "database/Engine.h"
#include "services/SettingsManager.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/ThemeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brevlon {

namespace {

QVBoxLayout* page_layout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(8));
    layout->setSpacing(scaled(16));
    return layout;
}

QLineEdit* line_edit(const char* object_name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(object_name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

QSpinBox* spin(const char* object_name, int minimum, int maximum, int value, const QString& suffix, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(object_name));
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

QCheckBox* check(const char* object_name, const QString& text, const QString& tooltip, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(object_name));
    box->setToolTip(tooltip);
    return box;
}

// The database the application is using, as the start-up configured it.
QString database_path() {
    try {
        return Engine::path_from_url(Engine::effective_url());
    } catch (const std::exception&) {
        return QString::fromLatin1(DatabaseConfig::DEFAULT_DB_PATH);
    }
}

} // namespace

QWidget* SettingsView::build_sender_tab() {
    auto* page = new QWidget(this);
    auto* layout = page_layout(page);

    auto* organization = new QGroupBox(QStringLiteral("Organization"), page);
    auto* org_form = new QFormLayout(organization);
    org_name_edit_ = line_edit("org_name_edit", QStringLiteral("Your Nonprofit Name"), organization);
    org_form->addRow(QStringLiteral("Organization Name:"), org_name_edit_);
    org_address_edit_ = new QPlainTextEdit(organization);
    org_address_edit_->setObjectName(QStringLiteral("org_address_edit"));
    org_address_edit_->setFixedHeight(scaled(100));
    // A fixed height only: an expanding box would make its whole group grow with the page.
    org_address_edit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    org_address_edit_->setTabChangesFocus(true);
    org_address_edit_->setPlaceholderText(QStringLiteral("123 Main Street\nSuite 456\nAnytown, CA 90210"));
    org_address_edit_->setToolTip(QStringLiteral("Physical address required by CAN-SPAM for email compliance.\n"
                                                 "Enter on multiple lines as you would on an envelope."));
    org_form->addRow(QStringLiteral("Organization Address:"), org_address_edit_);
    layout->addWidget(organization);

    auto* identity = new QGroupBox(QStringLiteral("Sender Identity"), page);
    auto* identity_form = new QFormLayout(identity);
    from_name_edit_ = line_edit("from_name_edit", QStringLiteral("Newsletter Team"), identity);
    identity_form->addRow(QStringLiteral("From Name:"), from_name_edit_);
    from_email_edit_ = line_edit("from_email_edit", QStringLiteral("newsletter@yourorg.org"), identity);
    identity_form->addRow(QStringLiteral("From Email:"), from_email_edit_);
    reply_to_edit_ = line_edit("reply_to_edit", QStringLiteral("Same as From Email if blank"), identity);
    identity_form->addRow(QStringLiteral("Reply-To Email:"), reply_to_edit_);
    layout->addWidget(identity);

    auto* preview = new QGroupBox(QStringLiteral("Email Header Preview"), page);
    auto* preview_layout = new QVBoxLayout(preview);
    header_preview_ = new QLabel(preview);
    header_preview_->setObjectName(QStringLiteral("header_preview"));
    header_preview_->setTextFormat(Qt::PlainText);
    header_preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    header_preview_->setStyleSheet(QStringLiteral("padding: %1px; background-color: #f8f9fa; border-radius: %2px;")
                                       .arg(scaled(12))
                                       .arg(scaled(4)));
    preview_layout->addWidget(header_preview_);
    layout->addWidget(preview);

    auto* tip = new QLabel(QStringLiteral("Tip: Use a recognizable sender name so recipients know who you are. "
                                          "Avoid generic names like 'noreply' which can reduce engagement."),
                           page);
    tip->setWordWrap(true);
    tip->setStyleSheet(QStringLiteral("color: #666; padding: %1px;").arg(scaled(8)));
    layout->addWidget(tip);
    layout->addStretch();

    for (QLineEdit* edit : {from_name_edit_, from_email_edit_, reply_to_edit_})
        connect(edit, &QLineEdit::textChanged, this, &SettingsView::update_sender_preview);
    return page;
}

QWidget* SettingsView::build_preferences_tab() {
    auto* page = new QWidget(this);
    auto* layout = page_layout(page);
    layout->addWidget(build_accessibility_group());
    layout->addWidget(build_email_defaults_group());
    layout->addWidget(build_privacy_group());
    layout->addWidget(build_data_group());
    layout->addStretch();
    return page;
}

QGroupBox* SettingsView::build_accessibility_group() {
    auto* group = new QGroupBox(QStringLiteral("Accessibility"), this);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    font_size_spin_ = spin("font_size_spin", SettingsManager::MIN_FONT_SIZE, SettingsManager::MAX_FONT_SIZE,
                           SettingsManager::DEFAULT_FONT_SIZE, QStringLiteral(" pt"), group);
    font_size_spin_->setToolTip(QStringLiteral("Font size for the application (10-32 points)"));
    form->addRow(QStringLiteral("Font Size:"), font_size_spin_);
    theme_combo_ = new QComboBox(group);
    theme_combo_->setObjectName(QStringLiteral("theme_combo"));
    // Index order follows ThemeMode: SYSTEM, LIGHT, DARK.
    theme_combo_->addItems({QStringLiteral("System Default"), QStringLiteral("Light"), QStringLiteral("Dark")});
    theme_combo_->setToolTip(QStringLiteral("Application color theme"));
    form->addRow(QStringLiteral("Theme:"), theme_combo_);
    preview_button_ = new QPushButton(QStringLiteral("Preview Changes"), group);
    preview_button_->setObjectName(QStringLiteral("preview_button"));
    preview_button_->setMaximumWidth(scaled(180));
    preview_button_->setToolTip(QStringLiteral("Apply changes temporarily to preview them"));
    form->addRow(preview_button_);
    connect(preview_button_, &QPushButton::clicked, this, &SettingsView::preview_changes);
    return group;
}

QGroupBox* SettingsView::build_email_defaults_group() {
    auto* group = new QGroupBox(QStringLiteral("Email Defaults"), this);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    batch_size_spin_ = spin("batch_size_spin", SettingsManager::MIN_BATCH_SIZE, SettingsManager::MAX_BATCH_SIZE,
                            SettingsManager::DEFAULT_BATCH_SIZE, QStringLiteral(" emails"), group);
    form->addRow(QStringLiteral("Batch Size:"), batch_size_spin_);
    rate_limit_spin_ = spin("rate_limit_spin", SettingsManager::MIN_RATE_LIMIT, SettingsManager::MAX_RATE_LIMIT,
                            SettingsManager::DEFAULT_RATE_LIMIT, QStringLiteral(" per second"), group);
    form->addRow(QStringLiteral("Rate Limit:"), rate_limit_spin_);
    retry_spin_ = spin("retry_spin", SettingsManager::MIN_RETRY_COUNT, SettingsManager::MAX_RETRY_COUNT,
                       SettingsManager::DEFAULT_RETRY_COUNT, QStringLiteral(" attempts"), group);
    form->addRow(QStringLiteral("Retry Failed:"), retry_spin_);
    daily_limit_spin_ = spin("daily_limit_spin", SettingsManager::MIN_DAILY_LIMIT, SettingsManager::MAX_DAILY_LIMIT,
                             SettingsManager::DEFAULT_DAILY_LIMIT, QStringLiteral(" emails per day"), group);
    form->addRow(QStringLiteral("Daily Limit:"), daily_limit_spin_);
    return group;
}

QGroupBox* SettingsView::build_privacy_group() {
    // "&&" shows one ampersand; a single one would mark a keyboard shortcut.
    auto* group = new QGroupBox(QStringLiteral("Privacy && Compliance"), this);
    auto* layout = new QVBoxLayout(group);
    unsubscribe_link_check_ = check("unsubscribe_link_check", QStringLiteral("Add unsubscribe link to all emails"),
                                    QStringLiteral("Required for CAN-SPAM/GDPR compliance - always enabled"), group);
    unsubscribe_link_check_->setChecked(true);
    unsubscribe_link_check_->setEnabled(false);
    unsubscribe_link_check_->setStyleSheet(
        QStringLiteral("QCheckBox:disabled { color: #27ae60; }"
                       "QCheckBox::indicator:disabled { background-color: #27ae60; border: 1px solid #27ae60; "
                       "border-radius: %1px; }")
            .arg(scaled(2)));
    layout->addWidget(unsubscribe_link_check_);
    track_opens_check_ = check("track_opens_check", QStringLiteral("Track email opens"),
                               QStringLiteral("Requires SendGrid with Open Tracking enabled"), group);
    track_opens_check_->setEnabled(false);
    layout->addWidget(track_opens_check_);
    track_clicks_check_ = check("track_clicks_check", QStringLiteral("Track link clicks"),
                                QStringLiteral("Requires SendGrid with Click Tracking enabled"), group);
    track_clicks_check_->setEnabled(false);
    layout->addWidget(track_clicks_check_);
    return group;
}

QGroupBox* SettingsView::build_data_group() {
    auto* group = new QGroupBox(QStringLiteral("Data Management"), this);
    auto* form = new QFormLayout(group);
    database_path_edit_ = new QLineEdit(database_path(), group);
    database_path_edit_->setObjectName(QStringLiteral("database_path_edit"));
    database_path_edit_->setReadOnly(true);
    database_path_edit_->setStyleSheet(QStringLiteral("background-color: #f0f0f0;"));
    form->addRow(QStringLiteral("Database:"), database_path_edit_);
    export_button_ = new QPushButton(QStringLiteral("Export All Data..."), group);
    export_button_->setObjectName(QStringLiteral("export_button"));
    export_button_->setMaximumWidth(scaled(180));
    export_button_->setToolTip(QStringLiteral("Export all subscribers and campaigns to CSV files"));
    form->addRow(export_button_);
    connect(export_button_, &QPushButton::clicked, this, &SettingsView::export_all_data);
    return group;
}

} // namespace brevlon
