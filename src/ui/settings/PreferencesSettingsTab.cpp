/*
 * Edits the application-wide preferences: font and theme, sending limits, tracking, and the
 * display of the database path. load() and store() move values between the widgets and the
 * settings, while preview() applies font and theme on its own. Each tracking box is worked out
 * from two things kept apart: the user's wish, and what the provider and its account allow.
 * set_tracking_availability() supplies the second part, and update_tracking_boxes() must run after
 * a change to either.
 */
#include "ui/settings/PreferencesSettingsTab.h"

#include "database/DatabaseConfig.h"
#include "database/Engine.h"
#include "services/SettingsManager.h"
#include "ui/settings/SettingsFields.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brevlon {

// The IMAP section logs under this same module name, so messages from both appear together.
static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

namespace {

// The database the application is using, as the start-up configured it.
QString database_path() {
    // Any standard exception while finding the url or turning it into a path leads to the default
    // path, so the tab can still be built.
    try {
        return Engine::path_from_url(Engine::effective_url());
    } catch (const std::exception&) {
        return DatabaseConfig::default_db_path();
    }
}

// Index order of the theme box follows ThemeMode: SYSTEM, LIGHT, DARK.
ThemeMode theme_for_index(int index) {
    // Any other index, including the -1 of a combo box without a selection, counts as SYSTEM.
    switch (index) {
    case 1:
        return ThemeMode::LIGHT;
    case 2:
        return ThemeMode::DARK;
    default:
        return ThemeMode::SYSTEM;
    }
}

// The inverse of theme_for_index(): DARK gives 2, and 2 gives DARK again. Both must change
// together with the order of the items in theme_combo_.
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

// The two tooltips that differ between the open and click boxes; the other two are the same for
// both. The pointers are not owned, so they must refer to text that outlives the call, such as
// string literals.
struct TrackingTexts {
    const char* enabled;
    const char* disabled_in_account;
};

// Sets a tracking box without the change signal: the rules, not the user, moved it.
void derive_tracking_box(QCheckBox* box, std::optional<ProviderKind> provider, std::optional<bool> state, bool wish,
                         const TrackingTexts& texts) {
    // Without the blocker, setChecked(false) below would emit toggled, and the constructor's
    // lambda would overwrite the user's wish with false. Signals come back when the function
    // returns.
    const QSignalBlocker quiet(box);
    // An empty state is not equal to true, so an account that has not been tested counts as
    // unavailable here.
    if (provider == ProviderKind::SENDGRID && state == true) {
        box->setEnabled(true);
        box->setChecked(wish);
        box->setToolTip(QString::fromUtf8(texts.enabled));
        return;
    }
    // The box is cleared but the wish is not. With SendGrid, a state of false and a wish of true,
    // the box is unticked and disabled; once the state becomes true, it is ticked again.
    box->setEnabled(false);
    box->setChecked(false);
    // The provider is looked at first, so without SendGrid the tooltip names that, whatever the
    // state says. The last branch is left for SendGrid with an unknown state.
    if (provider != ProviderKind::SENDGRID)
        box->setToolTip(QStringLiteral("Requires SendGrid as email provider"));
    else if (state == false)
        box->setToolTip(QString::fromUtf8(texts.disabled_in_account));
    else
        box->setToolTip(QStringLiteral("Test SendGrid connection to check tracking availability"));
}

} // namespace

// Both managers are held by reference and must outlive the tab. The groups are built first because
// the connections below use their widgets.
PreferencesSettingsTab::PreferencesSettingsTab(SettingsManager& settings, ThemeManager& theme, QWidget* parent)
    : QWidget(parent), settings_(settings), theme_(theme) {
    auto* layout = settings_fields::page_layout(this);
    layout->addWidget(build_accessibility_group());
    layout->addWidget(build_email_defaults_group());
    layout->addWidget(build_privacy_group());
    layout->addWidget(build_data_group());
    layout->addStretch();

    // valueChanged also fires for setValue(), so load() and reset() emit changed() for each value
    // they alter.
    for (QSpinBox* spin : {font_size_spin_, batch_size_spin_, rate_limit_spin_, retry_spin_, daily_limit_spin_})
        connect(spin, &QSpinBox::valueChanged, this, &PreferencesSettingsTab::changed);
    connect(unsubscribe_link_check_, &QCheckBox::toggled, this, &PreferencesSettingsTab::changed);
    // The tracking boxes are set quietly by the rules; only the user's own
    // clicks reach here.
    connect(track_opens_check_, &QCheckBox::toggled, this, [this](bool on) {
        // Remembered apart from the box, which loses its tick whenever tracking becomes
        // unavailable.
        track_opens_wish_ = on;
        emit changed();
    });
    connect(track_clicks_check_, &QCheckBox::toggled, this, [this](bool on) {
        track_clicks_wish_ = on;
        emit changed();
    });
    connect(theme_combo_, &QComboBox::currentIndexChanged, this, &PreferencesSettingsTab::changed);
    // The style sheet contains a radius from scaled() as plain text, so it has to be built again
    // for a new scale.
    follow_scale(this, [this] { style_unsubscribe_link_check(); });
}

QGroupBox* PreferencesSettingsTab::build_accessibility_group() {
    auto* group = new QGroupBox(QStringLiteral("Accessibility"), this);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    font_size_spin_ =
        settings_fields::spin("font_size_spin", SettingsManager::MIN_FONT_SIZE, SettingsManager::MAX_FONT_SIZE,
                              SettingsManager::DEFAULT_FONT_SIZE, QStringLiteral(" pt"), group);
    // The range in this text is written by hand, while the box enforces MIN_FONT_SIZE and
    // MAX_FONT_SIZE; a change to those needs a change here.
    font_size_spin_->setToolTip(QStringLiteral("Font size for the application (10-32 points)"));
    form->addRow(QStringLiteral("Font Size:"), font_size_spin_);
    theme_combo_ = new QComboBox(group);
    theme_combo_->setObjectName(QStringLiteral("theme_combo"));
    // The order is fixed by theme_for_index() and index_for_theme(), which work with positions and
    // not with the labels.
    theme_combo_->addItems({QStringLiteral("System Default"), QStringLiteral("Light"), QStringLiteral("Dark")});
    theme_combo_->setToolTip(QStringLiteral("Application color theme"));
    form->addRow(QStringLiteral("Theme:"), theme_combo_);
    preview_button_ = new QPushButton(QStringLiteral("Preview Changes"), group);
    preview_button_->setObjectName(QStringLiteral("preview_button"));
    preview_button_->setToolTip(QStringLiteral("Apply changes temporarily to preview them"));
    form->addRow(preview_button_);
    connect(preview_button_, &QPushButton::clicked, this, &PreferencesSettingsTab::preview);
    return group;
}

// Each box gets its limits from SettingsManager. validate() relies on this and checks nothing
// itself.
QGroupBox* PreferencesSettingsTab::build_email_defaults_group() {
    auto* group = new QGroupBox(QStringLiteral("Email Defaults"), this);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    batch_size_spin_ =
        settings_fields::spin("batch_size_spin", SettingsManager::MIN_BATCH_SIZE, SettingsManager::MAX_BATCH_SIZE,
                              SettingsManager::DEFAULT_BATCH_SIZE, QStringLiteral(" emails"), group);
    form->addRow(QStringLiteral("Batch Size:"), batch_size_spin_);
    rate_limit_spin_ =
        settings_fields::spin("rate_limit_spin", SettingsManager::MIN_RATE_LIMIT, SettingsManager::MAX_RATE_LIMIT,
                              SettingsManager::DEFAULT_RATE_LIMIT, QStringLiteral(" per second"), group);
    form->addRow(QStringLiteral("Rate Limit:"), rate_limit_spin_);
    retry_spin_ =
        settings_fields::spin("retry_spin", SettingsManager::MIN_RETRY_COUNT, SettingsManager::MAX_RETRY_COUNT,
                              SettingsManager::DEFAULT_RETRY_COUNT, QStringLiteral(" attempts"), group);
    form->addRow(QStringLiteral("Retry Failed:"), retry_spin_);
    daily_limit_spin_ =
        settings_fields::spin("daily_limit_spin", SettingsManager::MIN_DAILY_LIMIT, SettingsManager::MAX_DAILY_LIMIT,
                              SettingsManager::DEFAULT_DAILY_LIMIT, QStringLiteral(" emails per day"), group);
    form->addRow(QStringLiteral("Daily Limit:"), daily_limit_spin_);
    return group;
}

QGroupBox* PreferencesSettingsTab::build_privacy_group() {
    // "&&" shows one ampersand; a single one would mark a keyboard shortcut.
    auto* group = new QGroupBox(QStringLiteral("Privacy && Compliance"), this);
    auto* layout = new QVBoxLayout(group);
    unsubscribe_link_check_ =
        settings_fields::check("unsubscribe_link_check", QStringLiteral("Add unsubscribe link to all emails"),
                               QStringLiteral("Required for CAN-SPAM/GDPR compliance - always enabled"), group);
    // Ticked and disabled, so the user cannot clear it. store() writes true for this setting
    // without reading the box.
    unsubscribe_link_check_->setChecked(true);
    unsubscribe_link_check_->setEnabled(false);
    style_unsubscribe_link_check();
    layout->addWidget(unsubscribe_link_check_);
    track_opens_check_ = settings_fields::check("track_opens_check", QStringLiteral("Track email opens"),
                                                QStringLiteral("Requires SendGrid with Open Tracking enabled"), group);
    // Disabled until update_tracking_boxes() has found that the provider and the account allow
    // tracking.
    track_opens_check_->setEnabled(false);
    layout->addWidget(track_opens_check_);
    track_clicks_check_ =
        settings_fields::check("track_clicks_check", QStringLiteral("Track link clicks"),
                               QStringLiteral("Requires SendGrid with Click Tracking enabled"), group);
    track_clicks_check_->setEnabled(false);
    layout->addWidget(track_clicks_check_);
    return group;
}

QGroupBox* PreferencesSettingsTab::build_data_group() {
    auto* group = new QGroupBox(QStringLiteral("Data Management"), this);
    auto* form = new QFormLayout(group);
    // The path is looked up once, when the tab is built, and is shown only; load() and store() do
    // not touch it.
    database_path_edit_ = new QLineEdit(database_path(), group);
    database_path_edit_->setObjectName(QStringLiteral("database_path_edit"));
    database_path_edit_->setReadOnly(true);
    // Read-only: the window's colour instead of an input's, in either theme.
    database_path_edit_->setStyleSheet(
        QStringLiteral("background-color: palette(window); color: palette(window-text);"));
    form->addRow(QStringLiteral("Database:"), database_path_edit_);
    export_button_ = new QPushButton(QStringLiteral("Export All Data..."), group);
    export_button_->setObjectName(QStringLiteral("export_button"));
    export_button_->setToolTip(QStringLiteral("Export all subscribers and campaigns to CSV files"));
    form->addRow(export_button_);
    connect(export_button_, &QPushButton::clicked, this, &PreferencesSettingsTab::export_requested);
    return group;
}

// Reads the tone colour anew on each call, first while the group is built and later through
// follow_scale().
void PreferencesSettingsTab::style_unsubscribe_link_check() {
    // Always on, so shown in the success colour rather than greyed out.
    const QString colour = text_tone_colour(TextTone::SUCCESS).name();
    // The first arg() replaces every %1 with the colour, the second puts the scaled radius in
    // place of %2. The order of the two calls matters.
    unsubscribe_link_check_->setStyleSheet(
        QStringLiteral("QCheckBox:disabled { color: %1; }"
                       "QCheckBox::indicator:disabled { background-color: %1; border: 1px solid %1; "
                       "border-radius: %2px; }")
            .arg(colour)
            .arg(scaled(2)));
}

void PreferencesSettingsTab::load() {
    // QSpinBox clamps what it is given, so a saved number outside the limits appears as the
    // nearest allowed one, and the next store() writes that.
    font_size_spin_->setValue(settings_.get_font_size());
    theme_combo_->setCurrentIndex(index_for_theme(settings_.get_theme_mode()));
    batch_size_spin_->setValue(settings_.get_batch_size());
    rate_limit_spin_->setValue(settings_.get_rate_limit());
    retry_spin_->setValue(settings_.get_retry_count());
    daily_limit_spin_->setValue(settings_.get_daily_limit());
    // The wishes are set before update_tracking_boxes(), which derives the boxes from them.
    // Setting the boxes directly would ignore whether tracking is available.
    track_opens_wish_ = settings_.get_track_opens();
    track_clicks_wish_ = settings_.get_track_clicks();
    update_tracking_boxes();
}

// Font size and theme are handed to the theme manager, the other values to the settings.
void PreferencesSettingsTab::store() {
    const int font_size = font_size_spin_->value();
    const ThemeMode theme = theme_for_index(theme_combo_->currentIndex());
    theme_.set_font_size(font_size);
    theme_.set_theme(theme);
    logger.info(QStringLiteral("Accessibility settings saved: font_size=%1, theme=%2")
                    .arg(font_size)
                    .arg(theme_mode_value(theme)));

    settings_.set_batch_size(batch_size_spin_->value());
    settings_.set_rate_limit(rate_limit_spin_->value());
    settings_.set_retry_count(retry_spin_->value());
    settings_.set_auto_unsubscribe(true);
    // Not simply the state of the box, since a disabled box is always unticked and would lose the
    // wish while the account is still untested.
    settings_.set_track_opens(stored_tracking_value(track_opens_check_, open_tracking_, track_opens_wish_));
    settings_.set_track_clicks(stored_tracking_value(track_clicks_check_, click_tracking_, track_clicks_wish_));
    settings_.set_daily_limit(daily_limit_spin_->value());
}

void PreferencesSettingsTab::validate(SettingsProblems&) const {
    // Every value here is bounded by its widget.
}

// Resets the widgets and the wishes; the settings change only with store(). The tracking boxes may
// stay unticked although both wishes are now true, because availability still decides.
void PreferencesSettingsTab::reset() {
    track_opens_wish_ = true;
    track_clicks_wish_ = true;
    font_size_spin_->setValue(SettingsManager::DEFAULT_FONT_SIZE);
    theme_combo_->setCurrentIndex(0);
    batch_size_spin_->setValue(SettingsManager::DEFAULT_BATCH_SIZE);
    rate_limit_spin_->setValue(SettingsManager::DEFAULT_RATE_LIMIT);
    retry_spin_->setValue(SettingsManager::DEFAULT_RETRY_COUNT);
    daily_limit_spin_->setValue(SettingsManager::DEFAULT_DAILY_LIMIT);
    unsubscribe_link_check_->setChecked(true);
    update_tracking_boxes();
}

// An empty `opens` or `clicks` means the account's state is not known yet, which is kept distinct
// from false: the tooltip differs, and so does the value that store() saves.
void PreferencesSettingsTab::set_tracking_availability(std::optional<ProviderKind> provider, std::optional<bool> opens,
                                                       std::optional<bool> clicks) {
    provider_ = provider;
    open_tracking_ = opens;
    click_tracking_ = clicks;
    update_tracking_boxes();
}

void PreferencesSettingsTab::update_tracking_boxes() {
    derive_tracking_box(
        track_opens_check_, provider_, open_tracking_, track_opens_wish_,
        {"Track when recipients open your emails", "Enable Open Tracking in your SendGrid account settings"});
    derive_tracking_box(track_clicks_check_, provider_, click_tracking_, track_clicks_wish_,
                        {"Track when recipients click links in your emails",
                         "Enable Click Tracking in your SendGrid account settings"});
}

// An enabled box speaks for itself. For a disabled one with a wish of true, SendGrid with an
// unknown state saves true, while SendGrid with a state of false, or any other provider, saves
// false. The wish in memory is unchanged until the next load(), reset() or click.
bool PreferencesSettingsTab::stored_tracking_value(const QCheckBox* box, std::optional<bool> state, bool wish) const {
    if (box->isEnabled())
        return box->isChecked();
    // Not known yet (no connection test): keep what the user chose before.
    return provider_ == ProviderKind::SENDGRID && !state.has_value() && wish;
}

// Uses the theme manager's apply calls where store() uses its set calls, and writes nothing to
// settings_. The signal goes out last, when both font and theme have been applied.
void PreferencesSettingsTab::preview() {
    const int font_size = font_size_spin_->value();
    const ThemeMode theme = theme_for_index(theme_combo_->currentIndex());
    theme_.apply_font_size(font_size);
    theme_.apply_theme(theme);
    logger.info(QStringLiteral("Previewing theme=%1, font_size=%2").arg(theme_mode_value(theme)).arg(font_size));
    emit preview_applied();
}

} // namespace brevlon
