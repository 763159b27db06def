/*
 * Runs the setup dialog as a fixed row of steps, where one index selects the step, its page in the
 * stack and its key in the progress file. go_next() checks and saves the current step and marks it
 * completed; go_next(), go_back() and skip_step() then change page through move_to(), which also
 * writes the progress file. The set of completed keys decides which optional steps count, both in
 * the summary and in finish(). finish() checks the steps once more before it applies the settings,
 * deletes the progress file and closes the dialog.
 */
#include "ui/wizards/GettingStartedWizard.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "ui/theme/ThemeManager.h"
#include "ui/wizards/CompletionStep.h"
#include "ui/wizards/DatabaseStep.h"
#include "ui/wizards/EmailConfigStep.h"
#include "ui/wizards/ImportStep.h"
#include "ui/wizards/SenderStep.h"
#include "ui/wizards/WelcomeStep.h"
#include "ui/wizards/WizardSettingsApplier.h"
#include "utils/Logger.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

namespace {

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// An index outside the key list gives an empty key. The order of the list has to match the step
// constants, because the keys tie saved data and completed marks to a step.
QString step_key(int index) {
    const QStringList& keys = WizardProgressFile::step_keys();
    return index >= 0 && index < keys.size() ? keys.at(index) : QString();
}

} // namespace

// The settings and credential store are held by reference and must outlive the dialog. Progress is
// restored only after all widgets and connections exist: filling a step can lead to
// validation_changed, and update_navigation() then uses the label and the buttons.
GettingStartedWizard::GettingStartedWizard(SettingsManager& settings, CredentialStore& credentials,
                                           const QString& user_folder, const QString& database_path, QWidget* parent)
    : WithContextHelp<QDialog>(parent), settings_(settings), credentials_(credentials), progress_file_(user_folder),
      database_path_(database_path) {
    setWindowTitle(QStringLiteral("Getting Started - Velmora Brevlon"));
    setObjectName(QStringLiteral("getting_started_wizard"));
    setMinimumSize(scaled(600), scaled(500));
    QSize first_size(scaled(720), scaled(700));
    // Keeps the first size within the usable screen area: a wish of 720 x 700 on a screen with
    // 1280 x 680 available becomes 720 x 680.
    if (const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen())
        first_size = first_size.boundedTo(display->availableSize());
    resize(first_size);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    progress_label_ = new QLabel(this);
    progress_label_->setObjectName(QStringLiteral("wizard_progress"));
    progress_label_->setStyleSheet(QStringLiteral("font-size: %1px;").arg(scaled(12)));
    layout->addWidget(build_strip(progress_label_));
    layout->addWidget(separator(this));

    stack_ = new QStackedWidget(this);
    // The step gets a callback rather than the store itself, so each check asks the store for its
    // current state.
    email_ = new EmailConfigStep([this](CredentialType type) { return credentials_.exists(type); }, stack_);
    connect(email_, &EmailConfigStep::help_requested, this,
            [this](const QString& section) { HelpButtonMixin::open_section(this, section); });
    sender_ = new SenderStep(stack_);
    import_ = new ImportStep(stack_);
    completion_ = new CompletionStep(stack_);
    // The order must match the constants WELCOME to COMPLETE: steps are looked up by these
    // numbers, and the loop below adds the stack pages in the same order.
    steps_ = {new WelcomeStep(stack_), new DatabaseStep(database_path, stack_), email_, sender_, import_, completion_};
    for (BaseWizardStep* step : steps_) {
        // At large fonts or on small screens a step scrolls instead of squeezing its rows.
        auto* scroll = new QScrollArea(stack_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(step);
        stack_->addWidget(scroll);
        connect(step, &BaseWizardStep::validation_changed, this, &GettingStartedWizard::update_navigation);
    }
    layout->addWidget(stack_, 1);
    layout->addWidget(separator(this));

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), buttons);
    back_button_ = new QPushButton(QStringLiteral("Back"), buttons);
    skip_button_ = new QPushButton(QStringLiteral("Skip"), buttons);
    next_button_ = new QPushButton(QStringLiteral("Next"), buttons);
    next_button_->setDefault(true);
    row->addWidget(cancel_button_);
    row->addStretch();
    row->addWidget(back_button_);
    row->addWidget(skip_button_);
    row->addWidget(next_button_);
    layout->addWidget(build_strip(buttons));

    connect(cancel_button_, &QPushButton::clicked, this, &GettingStartedWizard::reject);
    connect(back_button_, &QPushButton::clicked, this, &GettingStartedWizard::go_back);
    connect(skip_button_, &QPushButton::clicked, this, &GettingStartedWizard::skip_step);
    connect(next_button_, &QPushButton::clicked, this, &GettingStartedWizard::go_next);

    restore_progress();
    // The first page is set up by hand rather than with move_to(), which would call on_leave() on
    // a step that was never entered and write the progress file again.
    stack_->setCurrentIndex(current_);
    steps_.at(current_)->on_enter();
    if (current_ == COMPLETE)
        completion_->set_summary(applied_data());
    update_navigation();
}

QWidget* GettingStartedWizard::build_strip(QWidget* content) {
    auto* strip = new QWidget(this);
    // The theme's alternate background rather than a fixed light grey.
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::AlternateBase);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(scaled(20), scaled(10), scaled(20), scaled(10));
    row->addWidget(content, 1);
    return strip;
}

// Only the existence of the marker counts; its content is not read.
bool GettingStartedWizard::should_show_wizard(const QString& user_folder) {
    return !QFile::exists(QDir(user_folder).filePath(QString::fromLatin1(MARKER_FILE)));
}

// Opening the file for writing is enough to create the marker, and it stays empty. The folder is
// made first because opening a file does not create missing folders. finish() does not call this,
// so completing the wizard and setting the marker are separate acts.
void GettingStartedWizard::mark_wizard_complete(const QString& user_folder) {
    QDir().mkpath(user_folder);
    QFile marker(QDir(user_folder).filePath(QString::fromLatin1(MARKER_FILE)));
    if (marker.open(QIODevice::WriteOnly))
        logger.info(QStringLiteral("Wizard marked as complete"));
}

// Runs on a page change and whenever a step reports a change in its validity. It looks only at the
// current step, so a signal from another step does no harm to the buttons.
void GettingStartedWizard::update_navigation() {
    const BaseWizardStep* step = steps_.at(current_);
    const bool last = current_ == step_count() - 1;
    progress_label_->setText(
        QStringLiteral("Step %1 of %2: %3").arg(current_ + 1).arg(step_count()).arg(step->title()));
    back_button_->setEnabled(current_ > 0);
    skip_button_->setVisible(step->is_optional() && !last);
    skip_button_->setEnabled(step->is_optional() && !last);
    next_button_->setText(last ? QStringLiteral("Finish") : QStringLiteral("Next"));
    next_button_->setEnabled(step->is_valid());
}

// The order matters. The old step is left while current_ still points to it, and the progress is
// saved after current_ changes, so a resumed wizard opens on the new step. The index is clamped to
// the existing steps.
void GettingStartedWizard::move_to(int index) {
    steps_.at(current_)->on_leave();
    current_ = std::clamp(index, 0, step_count() - 1);
    save_progress();
    stack_->setCurrentIndex(current_);
    if (current_ == COMPLETE)
        completion_->set_summary(applied_data());
    steps_.at(current_)->on_enter();
    update_navigation();
}

void GettingStartedWizard::go_next() {
    BaseWizardStep* step = steps_.at(current_);
    // The checks stop at the first failure, so save() runs only on entries that passed both tests.
    // is_valid() is tested again although it also enables the button, because this method is
    // public and can be called without it.
    if (!step->is_valid() || !step->validate() || !step->save())
        return;
    // The last step leaves here, so its key never enters completed_.
    if (current_ == COMPLETE) {
        finish();
        return;
    }
    // Marked before the move, because move_to() writes the completed keys to the progress file and
    // may build the summary from them.
    completed_.insert(step_key(current_));
    move_to(current_ + 1);
}

// Going back checks nothing and keeps the completed mark of the step being left; its present
// entries are still saved.
void GettingStartedWizard::go_back() {
    if (current_ > 0)
        move_to(current_ - 1);
}

void GettingStartedWizard::skip_step() {
    if (!steps_.at(current_)->is_optional() || current_ == COMPLETE)
        return;
    // A skipped step applies nothing, even what it held from an earlier "Next".
    completed_.remove(step_key(current_));
    move_to(current_ + 1);
}

// QDialog also sends the Escape key and the window's close button here, so these keep the progress
// just as Cancel does.
void GettingStartedWizard::reject() {
    save_progress();
    QDialog::reject();
}

// The data of the steps is stored whether or not they are completed, so half-typed entries survive
// a cancel. The completed keys are gathered by index, which gives them step order and drops
// unknown keys that came from a loaded file.
WizardProgress GettingStartedWizard::progress() const {
    WizardProgress progress;
    progress.current_index = current_;
    for (int i = DATABASE; i <= IMPORT; ++i)
        progress.steps.insert(step_key(i), steps_.at(i)->get_data());
    progress.steps.insert(step_key(WELCOME), {});
    for (int i = WELCOME; i <= IMPORT; ++i)
        if (completed_.contains(step_key(i)))
            progress.completed << step_key(i);
    return progress;
}

void GettingStartedWizard::save_progress() {
    progress_file_.save(progress());
}

void GettingStartedWizard::restore_progress() {
    const std::optional<WizardProgress> saved = progress_file_.load();
    if (!saved) {
        prefill_from_settings();
        return;
    }
    // A step missing from the file gets an empty map.
    for (int i = DATABASE; i <= IMPORT; ++i)
        steps_.at(i)->set_data(saved->steps.value(step_key(i)));
    for (const QString& key : saved->completed)
        completed_.insert(key);
    current_ = saved->current_index;
    // A hand-edited or stale file cannot carry the wizard past a step whose
    // entries are not usable (an invalid address, a missing secret).
    const int unfinished = first_unfinished_step();
    // With a saved index of 5 and a completed email step whose secret is missing, the wizard opens
    // at step 2. With a saved index of 1 it stays at 1, since the problem still lies ahead.
    if (unfinished >= 0 && unfinished < current_)
        current_ = unfinished;
}

void GettingStartedWizard::prefill_from_settings() {
    // Run again, the wizard starts from what is configured.
    sender_->set_data({{QStringLiteral("org_name"), settings_.get_organization_name()},
                       {QStringLiteral("sender_name"), settings_.get_sender_name()},
                       {QStringLiteral("sender_email"), settings_.get_sender_email()},
                       {QStringLiteral("reply_to"), settings_.get_reply_to()}});
    // Without a stored provider the email step is left untouched. Filling it in below does not
    // mark it completed either: its values are applied only after the user presses "Next" there.
    if (!settings_.get_value(QLatin1String(SettingsManager::KEY_PROVIDER)).isValid())
        return;
    const QString provider = settings_.get_email_provider();
    if (provider == QLatin1String("sendgrid")) {
        email_->set_data({{QStringLiteral("provider"), QString::fromLatin1(EmailConfigStep::CHOICE_SENDGRID)}});
    } else if (provider == QLatin1String("smtp")) {
        // A stored port of 587 becomes the text "587"; a value that is not an integer leaves the
        // field empty.
        const std::optional<qlonglong> port =
            SettingsManager::to_integer(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_PORT)));
        email_->set_data(
            {{QStringLiteral("provider"), QString::fromLatin1(EmailConfigStep::CHOICE_SMTP)},
             {QStringLiteral("smtp_host"), settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_HOST))},
             {QStringLiteral("smtp_port"), port ? QString::number(*port) : QString()},
             {QStringLiteral("smtp_user"), settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME))}});
    }
}

int GettingStartedWizard::first_unfinished_step() const {
    for (int i = WELCOME; i <= IMPORT; ++i) {
        const BaseWizardStep* step = steps_.at(i);
        // Required steps are checked in every case, optional ones only when completed, so leftover
        // entries in a skipped step cannot block Finish.
        const bool applies = !step->is_optional() || completed_.contains(step_key(i));
        if (!applies)
            continue;
        if (!step->is_valid())
            return i;
        // Secrets are never in the progress file: a provider chosen in an
        // earlier run needs its secret typed again unless it is stored.
        if (i == EMAIL && !email_->has_provider_secret())
            return i;
    }
    return -1;
}

// Collects what the summary shows. The database path is the one given to the constructor, not the
// step's data, and optional steps appear only when completed.
QMap<QString, QVariantMap> GettingStartedWizard::applied_data() const {
    QMap<QString, QVariantMap> data;
    data.insert(QStringLiteral("database"), {{QStringLiteral("database_path"), database_path_}});
    for (int i = EMAIL; i <= IMPORT; ++i)
        if (!steps_.at(i)->is_optional() || completed_.contains(step_key(i)))
            data.insert(step_key(i), steps_.at(i)->get_data());
    return data;
}

void GettingStartedWizard::finish() {
    // Entries can have changed since their "Next", for example by going back and editing them. The
    // user is taken to the first such step and nothing has been applied yet.
    if (const int unfinished = first_unfinished_step(); unfinished >= 0) {
        logger.warning(
            QStringLiteral("Wizard step \"%1\" needs attention before finishing").arg(steps_.at(unfinished)->title()));
        move_to(unfinished);
        return;
    }
    WizardSettingsApplier::Input input;
    input.sender = sender_->get_data();
    // The secrets are read straight from the fields because get_data() leaves them out. If the
    // step was skipped, all three email inputs keep their defaults.
    if (completed_.contains(step_key(EMAIL))) {
        input.email = email_->get_data();
        input.api_key = email_->api_key();
        input.smtp_password = email_->smtp_password();
    }
    secret_problems_ = WizardSettingsApplier(settings_, credentials_).apply(input);
    // Removed only after the settings were applied. accept() does not pass through reject(), so
    // the file is not written again on closing.
    progress_file_.remove();
    // An empty path tells the receiver that there is nothing to import.
    const QString import_file = completed_.contains(step_key(IMPORT)) ? import_->import_file() : QString();
    logger.info(QStringLiteral("Getting Started wizard completed"));
    emit wizard_completed(import_file);
    accept();
}

} // namespace brevlon
