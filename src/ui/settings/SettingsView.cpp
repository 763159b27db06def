/*
 * Assembles the settings page from three tabs, a storage badge and a row with Save and Reset, and
 * moves values between the widgets and the stores. Loading fills the tabs and marks the page
 * clean, edits mark it changed, and saving validates first, then stores, syncs and resets the
 * providers. has_changes_ tells whether leaving needs a question, and provider_edited_ is handed
 * to the validation of the provider tab. suppress_changes_ is held by a FlagScope while code fills
 * the widgets, so that their signals do not count as edits.
 */
#include "ui/settings/SettingsView.h"

#include "database/Database.h"
#include "services/AllDataExporter.h"
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/sendgrid/SendGridProvider.h"
#include "services/sending/EmailProvider.h"
#include "services/sending/EndpointDefaults.h"
#include "ui/common/FlowLayout.h"
#include "ui/common/WheelGuard.h"
#include "ui/settings/ImapSettingsSection.h"
#include "ui/settings/PreferencesSettingsTab.h"
#include "ui/settings/ProviderSettingsTab.h"
#include "ui/settings/SendGridSettingsGroup.h"
#include "ui/settings/SenderSettingsTab.h"
#include "ui/settings/SettingsLabels.h"
#include "ui/settings/SettingsProblems.h"
#include "ui/settings/SmtpSettingsGroup.h"
#include "ui/settings/UnsubscribeSettingsGroup.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.settings.settings_view"));

namespace {

// Sets a flag for the lifetime of the scope.
class FlagScope {
  public:
    // The former value is kept so that scopes can nest. If update_tracking_availability() runs
    // inside load_settings(), its scope ends by restoring true, and the outer one stays quiet
    // until its own end.
    explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    // Restoring here also covers early returns, such as the one after a failed write in
    // save_settings(), and exceptions.
    ~FlagScope() { flag_ = previous_; }

  private:
    bool& flag_;
    bool previous_;
};

} // namespace

// Uses the application's shared credential store and endpoints. The other constructor takes both
// from the caller, but still uses the shared settings and theme managers.
SettingsView::SettingsView(QWidget* parent) : SettingsView(get_credential_store(), EndpointDefaults::get(), parent) {}

SettingsView::SettingsView(CredentialStore& credentials, const EndpointOverrides& endpoints, QWidget* parent)
    : QWidget(parent), credentials_(credentials), settings_(get_settings_manager()), theme_(get_theme_manager()) {
    auto* layout = new QVBoxLayout(this);
    follow_scale(this, [layout] {
        const int gap = scaled(16);
        layout->setContentsMargins(gap, gap, gap, gap);
        layout->setSpacing(gap);
    });
    layout->addWidget(build_header());

    provider_tab_ = new ProviderSettingsTab(credentials_, settings_, endpoints, this);
    sender_tab_ = new SenderSettingsTab(settings_, this);
    preferences_tab_ = new PreferencesSettingsTab(settings_, theme_, this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settings_tabs"));
    tabs_->setDocumentMode(true);
    tabs_->addTab(scroll_page(provider_tab_), QStringLiteral("Email Provider"));
    tabs_->addTab(scroll_page(sender_tab_), QStringLiteral("Sender Info"));
    tabs_->addTab(scroll_page(preferences_tab_), QStringLiteral("Preferences"));
    // The stretch gives the tabs the spare height and keeps the action row at the bottom.
    layout->addWidget(tabs_, 1);
    layout->addWidget(build_action_row());

    // Connected before the first load, so that an availability change reported while the provider
    // tab loads already reaches the preferences tab.
    connect(provider_tab_, &ProviderSettingsTab::tracking_availability_changed, this,
            &SettingsView::update_tracking_availability);
    connect(preferences_tab_, &PreferencesSettingsTab::preview_applied, this, [this] {
        settings_labels::show_status(save_status_, QStringLiteral("Preview active - save to keep changes"),
                                     TextTone::INFO);
    });
    connect(preferences_tab_, &PreferencesSettingsTab::export_requested, this, &SettingsView::export_all_data);
    // Tones follow the theme, and the hints' sizes the font.
    follow_scale(this, [this] {
        settings_labels::refresh_tones(this);
        update_storage_badge();
    });

    WheelGuard::install(this);

    // The changed signals are connected only after this first load, so filling the fields does not
    // reach them. Later loads rely on suppress_changes_ instead.
    load_settings();
    // The flag is tested here as well because the guard in mark_changed() protects only
    // has_changes_. Without it, a reload would count as an edit of the provider tab.
    connect(provider_tab_, &ProviderSettingsTab::changed, this, [this] {
        if (!suppress_changes_)
            provider_edited_ = true;
        mark_changed();
    });
    connect(sender_tab_, &SenderSettingsTab::changed, this, &SettingsView::mark_changed);
    connect(preferences_tab_, &PreferencesSettingsTab::changed, this, &SettingsView::mark_changed);
    logger.info(QStringLiteral("SettingsView initialized"));
}

SettingsView::~SettingsView() = default;

// A closed widget can be shown and closed again, so this may run more than once and the three
// sections have to cope with that.
void SettingsView::cleanup() {
    provider_tab_->imap()->cleanup();
    provider_tab_->smtp()->cleanup();
    provider_tab_->sendgrid()->cleanup();
}

bool SettingsView::sendgrid_test_running() const {
    return provider_tab_->sendgrid()->test_running();
}

// Passed on as an optional, here and in the two methods below, so that a missing value stays
// distinct from false.
std::optional<bool> SettingsView::subscription_tracking() const {
    return provider_tab_->sendgrid()->subscription_tracking();
}

std::optional<bool> SettingsView::open_tracking() const {
    return provider_tab_->sendgrid()->open_tracking();
}

std::optional<bool> SettingsView::click_tracking() const {
    return provider_tab_->sendgrid()->click_tracking();
}

bool SettingsView::imap_test_running() const {
    return provider_tab_->imap()->test_running();
}

// Qt sends this event when the widget itself is closed, not when a window that contains it is. An
// owner that embeds the page has to call cleanup() on its own.
void SettingsView::closeEvent(QCloseEvent* event) {
    cleanup();
    QWidget::closeEvent(event);
}

// No is the default button, so pressing Enter by habit resets nothing; dismissing the dialog
// counts as No too.
bool SettingsView::confirm_reset() {
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QStringLiteral("Reset Settings"),
                              QStringLiteral("Are you sure you want to reset all settings to defaults?\n\n"
                                             "This will not affect your stored credentials."),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

QMessageBox::StandardButton SettingsView::ask_unsaved_changes() {
    return QMessageBox::question(this, QStringLiteral("Unsaved Changes"),
                                 QStringLiteral("You have unsaved changes in Settings.\n\n"
                                                "Do you want to save them before leaving?"),
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
}

// True means the caller may leave the page. A page without changes passes without a question.
bool SettingsView::confirm_leave() {
    if (!has_changes_)
        return true;
    switch (ask_unsaved_changes()) {
    case QMessageBox::Save:
        // save_settings() returns nothing, so has_changes_ serves as its result: it is cleared
        // only at the end of a complete save. A settings file that cannot be written therefore
        // keeps the user here as well.
        save_settings();
        // A save that failed validation keeps the user here with the errors shown.
        return !has_changes_;
    case QMessageBox::Discard:
        // A previewed font or theme goes back to the stored one as well.
        theme_.apply_font_size(settings_.get_font_size());
        theme_.apply_theme(settings_.get_theme_mode());
        // Refills the fields and clears both change flags, so the same edits do not raise the
        // question again.
        load_settings();
        return true;
    // Cancel, or dismissing the dialog, stays on the page with the edits untouched.
    default:
        return false;
    }
}

void SettingsView::show_validation_errors(const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Validation Error"), text);
}

// Gives an empty string when the user cancels, which export_all_data() takes as the sign to stop.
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

QWidget* SettingsView::build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Settings"), header);
    title->setObjectName(QStringLiteral("settings_title"));
    // The theme's own text colour: a fixed dark blue vanishes in the dark theme.
    set_scaled_style(title, [] { return QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(24)); });
    row->addWidget(title);
    row->addStretch();
    storage_badge_ = new QLabel(header);
    storage_badge_->setObjectName(QStringLiteral("storage_badge"));
    row->addWidget(storage_badge_);
    // Needs only credentials_ and the label just made, so it can run before the tabs exist.
    update_storage_badge();
    return header;
}

// Runs again after a load, a save and a change of scale, since the state of the store, the colours
// and the sizes can each have changed. An entry that is missing reads as false and shows the
// temporary wording.
void SettingsView::update_storage_badge() {
    const bool secure = credentials_.get_storage_info().value(QStringLiteral("is_secure")).toBool();
    const QString colour = text_tone_colour(secure ? TextTone::SUCCESS : TextTone::WARNING).name();
    storage_badge_->setText(secure ? QStringLiteral("Secure storage active")
                                   : QStringLiteral("Using temporary storage"));
    // The first arg() fills both places marked %1, the text and the border. Each later one takes
    // the lowest number left, so the order must stay colour, vertical padding, horizontal padding,
    // radius.
    storage_badge_->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %1; padding: %2px %3px; border-radius: %4px;")
            .arg(colour)
            .arg(scaled(4))
            .arg(scaled(8))
            .arg(scaled(4)));
}

QWidget* SettingsView::build_action_row() {
    auto* row_widget = new QWidget(this);
    auto* line = new QVBoxLayout(row_widget);
    line->setContentsMargins(0, 0, 0, 0);
    save_status_ = new QLabel(row_widget);
    save_status_->setObjectName(QStringLiteral("save_status"));
    // A long status wraps, and the buttons go below one another, rather than
    // pushing Save out of a narrow window at the largest fonts.
    save_status_->setWordWrap(true);
    line->addWidget(save_status_);
    auto* buttons = new QWidget(row_widget);
    auto* row = new FlowLayout(buttons);
    line->addWidget(buttons);
    reset_button_ = new QPushButton(QStringLiteral("Reset to Defaults"), row_widget);
    reset_button_->setObjectName(QStringLiteral("reset_button"));
    row->addWidget(reset_button_);
    save_button_ = new QPushButton(QStringLiteral("Save Settings"), row_widget);
    save_button_->setObjectName(QStringLiteral("save_button"));
    save_button_->setDefault(true);
    // White on a blue dark enough for 4.5:1.
    set_scaled_style(save_button_, [] {
        return QStringLiteral("QPushButton { background-color: #1f6fb2; color: white; "
                              "font-weight: bold; padding: %1px %2px; border: none; "
                              "border-radius: %3px; }"
                              "QPushButton:hover { background-color: #185a91; }"
                              "QPushButton:pressed { background-color: #124670; }")
            .arg(scaled(8))
            .arg(scaled(24))
            .arg(scaled(4));
    });
    row->addWidget(save_button_);
    connect(reset_button_, &QPushButton::clicked, this, &SettingsView::reset_to_defaults);
    connect(save_button_, &QPushButton::clicked, this, &SettingsView::save_settings);
    return row_widget;
}

// The scroll area takes over the content as its child. The tab pointers kept by the view stay
// usable for as long as that area lives.
QWidget* SettingsView::scroll_page(QWidget* content) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the viewport; otherwise it would keep its own size and leave the
    // rest of a wide window empty.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

// Every edit signal ends up here. The text replaces whatever status was shown, such as "Settings
// saved", and stays until a save, a load or a preview changes it.
void SettingsView::mark_changed() {
    if (suppress_changes_)
        return;
    has_changes_ = true;
    settings_labels::show_status(save_status_, QStringLiteral("Unsaved changes"), TextTone::WARNING);
}

void SettingsView::update_tracking_availability() {
    // Boxes the account's answer enables or disables are no edit of the user's.
    FlagScope quiet(suppress_changes_);
    const SendGridSettingsGroup* sendgrid = provider_tab_->sendgrid();
    preferences_tab_->set_tracking_availability(provider_tab_->provider(), sendgrid->open_tracking(),
                                                sendgrid->click_tracking());
}

// The provider tab comes last, so that if its load reports tracking availability, the slot works
// on preference boxes that are already filled.
void SettingsView::load_settings() {
    FlagScope quiet(suppress_changes_);
    preferences_tab_->load();
    sender_tab_->load();
    provider_tab_->load();
    // Reading the secrets may have found a keyring that was slow at start-up.
    update_storage_badge();
    // Cleared after the tabs are filled, together with the status, so that no "Unsaved changes" is
    // left over from before the load.
    has_changes_ = false;
    provider_edited_ = false;
    save_status_->clear();
}

QStringList SettingsView::validate() const {
    // The order in which the page has always listed its problems: provider
    // credentials, sender, unsubscribe, then the IMAP mailbox. A provider's
    // missing credentials only stop a save that touches the provider tab,
    // so the theme or the sender can be saved before any provider is set up.
    SettingsProblems problems;
    provider_tab_->validate(provider_edited_, problems);
    sender_tab_->validate(problems);
    provider_tab_->unsubscribe()->validate(problems);
    provider_tab_->imap()->validate(problems);
    preferences_tab_->validate(problems);
    // messages() puts the single-line problems after all others, so the order of the calls holds
    // only within each group. A line break in the organization name is listed after a malformed
    // reply-to address, though both come from the sender tab.
    return problems.messages();
}

// Nothing is stored in any tab while one of them has a problem, so a save does not leave half of
// the page's values behind.
void SettingsView::save_settings() {
    const QStringList errors = validate();
    if (!errors.isEmpty()) {
        // The empty string becomes a blank line under the heading. One problem gives "Please fix
        // the following errors:", a blank line, then "- Invalid sender email format".
        QStringList lines{QStringLiteral("Please fix the following errors:"), QString()};
        for (const QString& error : errors)
            lines << QStringLiteral("- ") + error;
        show_validation_errors(lines.join(QLatin1Char('\n')));
        return;
    }
    // Signals sent while the tabs store must not mark the page as changed again. The scope lasts
    // to the end of the method.
    FlagScope quiet(suppress_changes_);
    provider_tab_->store();
    sender_tab_->store();
    preferences_tab_->store();

    const bool written = settings_.sync();
    // A failed write moves the credential store to memory for good.
    update_storage_badge();
    if (!written) {
        // Kept as unsaved: the page still holds what the user meant.
        settings_labels::show_status(save_status_,
                                     QStringLiteral("Settings could not be saved: the settings file cannot be written "
                                                    "(%1)")
                                         .arg(QDir::toNativeSeparators(settings_.file_name())),
                                     TextTone::ERROR);
        // Returns before the flags are cleared, so confirm_leave() will ask again. The providers
        // are not reset and settings_saved is not emitted.
        return;
    }
    // The providers keep the senders they built; dropping them makes the
    // next send use what was just saved (today's send counts are kept in
    // the settings and survive this).
    reload_providers();

    has_changes_ = false;
    provider_edited_ = false;
    settings_labels::show_status(save_status_, QStringLiteral("Settings saved"), TextTone::SUCCESS);
    logger.info(QStringLiteral("Settings saved successfully"));
    // Emitted last, so that listeners find the flags cleared and the providers reset.
    // suppress_changes_ is still set at this point, so a field a listener changes directly does
    // not count as an edit.
    emit settings_saved();
}

// Replaces unsaved edits without asking. A caller that must not lose them has to go through
// confirm_leave() first.
void SettingsView::reload_stored() {
    load_settings();
    reload_providers();
}

void SettingsView::reload_providers() {
    reset_email_provider();
    reset_sendgrid_provider();
}

void SettingsView::reset_to_defaults() {
    if (!confirm_reset())
        return;
    {
        // The scope closes before mark_changed() below, which would otherwise return at once and
        // leave the page looking clean.
        FlagScope quiet(suppress_changes_);
        provider_tab_->reset();
        sender_tab_->reset();
        preferences_tab_->reset();
    }
    // The resets ran quietly, so the flag is set by hand. The next save then validates the
    // provider tab as one the user has edited.
    provider_edited_ = true;
    mark_changed();
    logger.info(QStringLiteral("Settings reset to defaults"));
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
    // Checked before the file list, because a failed export can have an empty list too and must
    // not be reported as an empty database.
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
    // A file a.csv with 3 records adds the line "• a.csv (3 records)".
    for (const AllDataExporter::ExportedFile& file : result.files)
        lines << QStringLiteral("• %1 (%2 records)").arg(file.file_name).arg(file.records);
    show_export_result(false, QStringLiteral("Export Complete"), lines.join(QLatin1Char('\n')));
}

} // namespace brevlon
