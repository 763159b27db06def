#pragma once

#include "ui/common/WithContextHelp.h"
#include "ui/wizards/WizardProgressFile.h"

#include <QDialog>
#include <QSet>

#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace brevlon {

class BaseWizardStep;
class CompletionStep;
class CredentialStore;
class EmailConfigStep;
class ImportStep;
class SenderStep;
class SettingsManager;

// The first-run dialog: six steps from a welcome to a summary. Progress is
// kept in the per-user folder so that a cancelled wizard resumes; Finish
// writes the settings and the secrets (the secrets only to the credential
// store) and names the CSV file to import, if any.
class GettingStartedWizard : public WithContextHelp<QDialog> {
    Q_OBJECT

  public:
    static constexpr int WELCOME = 0;
    static constexpr int DATABASE = 1;
    static constexpr int EMAIL = 2;
    static constexpr int SENDER = 3;
    static constexpr int IMPORT = 4;
    static constexpr int COMPLETE = 5;
    static constexpr const char* MARKER_FILE = "wizard_completed";

    GettingStartedWizard(SettingsManager& settings, CredentialStore& credentials, const QString& user_folder,
                         const QString& database_path, QWidget* parent = nullptr);

    QString _get_help_context_id() const override { return QStringLiteral("getting_started_wizard"); }

    // The completion marker in `user_folder`.
    static bool should_show_wizard(const QString& user_folder);
    static void mark_wizard_complete(const QString& user_folder);

    int current_index() const { return current_; }
    int step_count() const { return static_cast<int>(steps_.size()); }
    BaseWizardStep* step(int index) const { return steps_.at(index); }
    EmailConfigStep* email_step() const { return email_; }
    SenderStep* sender_step() const { return sender_; }
    ImportStep* import_step() const { return import_; }
    CompletionStep* completion_step() const { return completion_; }
    QLabel* progress_label() const { return progress_label_; }
    QPushButton* back_button() const { return back_button_; }
    QPushButton* skip_button() const { return skip_button_; }
    QPushButton* next_button() const { return next_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    // After Finish: secrets that could not be stored for good, to tell the user.
    QStringList secret_problems() const { return secret_problems_; }

    void go_next();
    void go_back();
    void skip_step();

  signals:
    void wizard_completed(const QString& import_file);

  public slots:
    void reject() override;

  private:
    QWidget* build_strip(QWidget* content);
    void move_to(int index);
    void update_navigation();
    WizardProgress progress() const;
    void save_progress();
    void restore_progress();
    void prefill_from_settings();
    QMap<QString, QVariantMap> applied_data() const;
    // The first step whose entries cannot be applied, or -1.
    int first_unfinished_step() const;
    void finish();

    SettingsManager& settings_;
    CredentialStore& credentials_;
    WizardProgressFile progress_file_;
    QString database_path_;
    std::vector<BaseWizardStep*> steps_;
    EmailConfigStep* email_ = nullptr;
    SenderStep* sender_ = nullptr;
    ImportStep* import_ = nullptr;
    CompletionStep* completion_ = nullptr;
    QSet<QString> completed_;
    int current_ = 0;
    QStringList secret_problems_;

    QLabel* progress_label_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* back_button_ = nullptr;
    QPushButton* skip_button_ = nullptr;
    QPushButton* next_button_ = nullptr;
};

} // namespace brevlon
