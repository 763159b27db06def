#pragma once

#include "models/Campaign.h"
#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace brevlon {

class CampaignRepository;
class EmailPreviewPanel;
class RawHtmlEditor;
class RecipientChooser;
class SegmentService;
class Session;
class SubscriberRepository;
class TemplateGalleryWidget;
class TokenEditorWidget;
struct CampaignForm;

// Creates or edits a campaign: a built-in template chosen in the gallery,
// its content tokens filled in, name, subject, sender and recipients, with a
// live preview. Every save action stores the campaign as a draft and commits
// before anything else opens.
//
// Split by concern: CampaignEditorDialog.cpp (layout), CampaignEditorContent.cpp
// (template choice, loading, preview), CampaignEditorSave.cpp (checks and saving).
class CampaignEditorDialog : public WithGeometryPersistence<QDialog> {
    Q_OBJECT

  public:
    // Opens the send dialog for a stored campaign and returns whether the
    // send completed with success. The main window provides it.
    using SendLauncher = std::function<bool(qint64 campaign_id, QWidget* parent)>;

    // Opens the schedule dialog for a stored campaign; true when it was scheduled.
    using ScheduleLauncher = std::function<bool(qint64 campaign_id, QWidget* parent)>;

    static constexpr bool SCHEDULING_AVAILABLE = true;

    CampaignEditorDialog(Session& session, const std::optional<Campaign>& campaign = std::nullopt,
                         QWidget* parent = nullptr);
    ~CampaignEditorDialog() override;

    QString geometry_id() const override { return QStringLiteral("campaign_editor"); }
    QSize geometry_default_size() const override { return QSize(1200, 800); }

    void set_send_launcher(SendLauncher launcher) { send_launcher_ = std::move(launcher); }
    void set_schedule_launcher(ScheduleLauncher launcher) { schedule_launcher_ = std::move(launcher); }

    // A sent or sending campaign opens read-only: saving it would make a
    // draft that could be mailed to everyone again.
    bool is_read_only() const { return read_only_; }
    bool has_unsaved_changes() const;
    // Asks before unsaved changes are thrown away (Cancel, Escape, closing).
    void reject() override;

    // The buttons' actions. Each returns true when the campaign was stored.
    bool save_as_draft();
    bool send_now();
    // Saves, then opens the schedule dialog; true when the campaign was scheduled.
    bool schedule();
    void refresh_preview();

    // The stored campaign (after the first save, or the edited one).
    const std::optional<Campaign>& campaign() const { return campaign_; }
    const std::optional<QVariantMap>& selected_template() const { return selected_template_; }

    TemplateGalleryWidget* gallery() const { return gallery_; }
    TokenEditorWidget* token_editor() const { return token_editor_; }
    RawHtmlEditor* raw_editor() const { return raw_editor_; }
    RecipientChooser* recipients() const { return recipients_; }
    EmailPreviewPanel* preview_panel() const { return preview_panel_; }
    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* name_edit() const { return name_edit_; }
    QLineEdit* subject_edit() const { return subject_edit_; }
    QLineEdit* from_name_edit() const { return from_name_edit_; }
    QLineEdit* from_email_edit() const { return from_email_edit_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* schedule_button() const { return schedule_button_; }
    QPushButton* send_button() const { return send_button_; }
    QPushButton* duplicate_button() const { return duplicate_button_; }

  signals:
    void campaign_saved(qint64 campaign_id);
    // "Duplicate" on a read-only campaign; the window makes the copy.
    void duplicate_requested(qint64 campaign_id);

  private:
    // CampaignEditorDialog.cpp
    QWidget* build_top_line(const QString& title);
    QWidget* build_details_tab();
    QWidget* build_read_only_banner();
    void make_read_only();
    // Everything a save would store, to tell whether anything changed.
    QString snapshot() const;

    // CampaignEditorContent.cpp
    void on_template_selected(const QVariantMap& tmpl);
    void on_template_confirmed(const QVariantMap& tmpl);
    QString content_template_name() const;
    bool has_typed_content() const;
    bool confirm_template_switch(const QVariantMap& tmpl);
    void keep_current_template();
    // Hands a template to the token editor, keeping values of fields with the same name.
    void switch_template(const QVariantMap& tmpl);
    void on_preview_requested(const QVariantMap& tmpl);
    void load_campaign(const Campaign& campaign);
    bool restore_editor_state(const Campaign& campaign);
    // The subject that saving would store (content tokens filled).
    QString effective_subject() const;

    // CampaignEditorSave.cpp
    CampaignForm form() const;
    QString body_to_store() const;
    QString content_data_to_store() const;
    // Writes and commits; on failure rolls back, tells the user and gives nothing.
    std::optional<qint64> write_campaign();
    // The stored status is no longer the one the editor opened with.
    void warn_status_changed(const QString& status);
    // Content tokens that would reach recipients unfilled.
    QStringList unfilled_tokens() const;

    Session& session_;
    std::unique_ptr<CampaignRepository> campaigns_;
    std::unique_ptr<SubscriberRepository> subscribers_;
    std::unique_ptr<SegmentService> segments_;
    std::optional<Campaign> campaign_;
    std::optional<QVariantMap> selected_template_;
    SendLauncher send_launcher_;
    bool read_only_ = false;
    QString saved_snapshot_;
    ScheduleLauncher schedule_launcher_;

    QTabWidget* tabs_ = nullptr;
    TemplateGalleryWidget* gallery_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QLineEdit* subject_edit_ = nullptr;
    QLineEdit* from_name_edit_ = nullptr;
    QLineEdit* from_email_edit_ = nullptr;
    TokenEditorWidget* token_editor_ = nullptr;
    RawHtmlEditor* raw_editor_ = nullptr;
    RecipientChooser* recipients_ = nullptr;
    EmailPreviewPanel* preview_panel_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* schedule_button_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QPushButton* duplicate_button_ = nullptr;
};

} // namespace brevlon
