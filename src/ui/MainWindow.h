#pragma once

#include "models/Segment.h"
#include "services/ThemeMode.h"
#include "ui/MainWindowActions.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QKeySequence;
class QLabel;
class QLockFile;
class QMenu;
class QSplitter;
class QStackedWidget;

namespace brevlon {

class AnalyticsPage;
class CampaignListView;
class HelpDialog;
class CampaignRepository;
class CampaignScheduler;
class ScheduledCampaignSender;
struct OverdueCampaignDecision;
class EmailProvider;
class NavigationPanel;
class SegmentListView;
class SubscriberPageView;
struct BulkAction;
struct BulkOperationRequest;
class SegmentService;
class Session;
class SubscriberListView;
class SubscriberRepository;

// The one top-level window: navigation, the five views, menus and status
// bar. It owns the GUI thread's database session and commits after each
// user operation, or rolls back when the operation fails.
//
// The class is split by concern: MainWindow.cpp (construction, status bar,
// close), MainWindowPages.cpp (the views), MainWindowMenus.cpp (menus and
// actions), MainWindowSubscriberHandlers.cpp (subscriber and tag commands),
// MainWindowImportExportHandlers.cpp (CSV import and export, unsubscribe requests).
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int VIEW_SUBSCRIBERS = 0;
    static constexpr int VIEW_CAMPAIGNS = 1;
    static constexpr int VIEW_SEGMENTS = 2;
    static constexpr int VIEW_ANALYTICS = 3;
    static constexpr int VIEW_SETTINGS = 4;
    static constexpr const char* GEOMETRY_ID = "main_window";

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Selects the navigation row, and so the view.
    void _switch_view(int index);
    int current_view() const;
    void update_status_bar();

    // Subscriber and tag commands (menus, buttons and view signals lead here).
    void add_subscriber();
    void edit_subscriber(qint64 id);
    void delete_subscribers(const QList<qint64>& ids);
    void manage_tags();
    // Asks for the tags or a confirmation, then runs the action (MainWindowBulkHandlers.cpp).
    void bulk_operation(const BulkOperationRequest& request);
    void show_about();

    // Import, export and unsubscribe commands (MainWindowImportExportHandlers.cpp).
    void import_subscribers(const QString& initial_file = QString());
    void export_subscribers();
    // The selection, the filter's matches or everyone (MainWindowScopedExport.cpp).
    void export_subscriber_scope();
    void process_unsubscribes();

    // Campaign commands (MainWindowCampaignHandlers.cpp).
    void new_campaign();
    void edit_campaign(qint64 id);
    void send_campaign(qint64 id);
    void campaign_deleted(qint64 id);

    // Segment commands (MainWindowSegmentHandlers.cpp).
    void new_segment();
    void edit_segment(qint64 id);
    void duplicate_segment(qint64 id);
    void delete_segment(qint64 id);
    // Opens the send dialog for a stored campaign with the configured
    // provider's sender (none when it is not configured, and the dialog then
    // refuses); true when the send completed with success.
    bool open_send_dialog(qint64 campaign_id, QWidget* parent);
    // The provider sends go through; the process-wide one unless set.
    void set_email_provider(std::shared_ptr<EmailProvider> provider) {
        std::lock_guard lock(provider_mutex_);
        email_provider_ = std::move(provider);
    }
    std::shared_ptr<EmailProvider> current_email_provider();

    // Scheduling (MainWindowScheduling.cpp). The scheduler runs only in the
    // instance that holds the database's scheduler lock; null elsewhere.
    CampaignScheduler* scheduler() const { return scheduler_; }
    ScheduledCampaignSender* scheduled_sender() const { return scheduled_sender_.get(); }
    bool open_schedule_dialog(qint64 campaign_id, QWidget* parent);
    void cancel_campaign_schedule(qint64 campaign_id);
    void open_schedule_manager();
    void check_overdue_campaigns();
    void handle_overdue_decisions(const std::vector<OverdueCampaignDecision>& decisions);

    // The getting-started wizard (MainWindowFirstRun.cpp): on a first start
    // and from the Help menu. Finish stores its settings, reloads the
    // Settings page and the providers, marks setup complete and imports the
    // CSV file it named.
    void run_getting_started_wizard();

    // The guide and the release notes (MainWindowHelp.cpp).
    // The guide section of a window: the current page of the main window, a
    // dialog's help context or its class; empty for the top of the guide.
    static QString help_section_for(const QWidget* window);
    // Opens the guide at `section`, or at the active window's section. Over a
    // modal dialog the guide is modal itself, so it can be used.
    void show_user_guide(const QString& section = QString());
    void show_whats_new();
    // Created on first use, kept for the window's life; null before.
    HelpDialog* help_dialog() const;

    Session& session() { return *session_; }
    const MainWindowActions& actions() const { return actions_; }
    NavigationPanel* navigation() const { return navigation_; }
    QStackedWidget* views() const { return views_; }
    SubscriberListView* subscriber_view() const { return subscriber_view_; }
    SubscriberPageView* subscriber_page() const { return subscriber_page_; }
    CampaignListView* campaign_view() const { return campaign_view_; }
    SegmentListView* segment_view() const { return segment_view_; }
    AnalyticsPage* analytics_page() const { return analytics_page_; }
    QLabel* count_label() const { return count_label_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // F1 while a modal dialog is active: the menu's shortcut is blocked there.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // MainWindow.cpp
    void build_layout();
    void build_status_bar();
    void show_status(const QString& message, int timeout_ms);
    void reload_subscribers();
    void bring_to_front();
    void on_theme_changed(ThemeMode mode);
    // The designed minimum grows with the font, but never past the screen:
    // Save and the font size must stay reachable at the largest font.
    void update_minimum_size();
    // A font change while the window is open: lengths and layouts follow it.
    void follow_font_size();

    // MainWindowPages.cpp
    void build_pages();
    void add_page(int index, const QString& title, const QString& tooltip, QWidget* page);
    QWidget* create_subscriber_page();
    QWidget* create_campaign_page();
    QWidget* create_segment_page();
    QWidget* create_analytics_page();
    QWidget* create_settings_page();

    // MainWindowBulkHandlers.cpp
    void run_bulk_action(const BulkAction& action, int count);

    // MainWindowSegmentHandlers.cpp
    void open_segment_editor(const std::optional<Segment>& segment);
    // MainWindowScheduling.cpp
    void start_campaign_scheduler();
    void stop_campaign_scheduler();
    // False when the user keeps the window open.
    bool confirm_close_for_schedules();

    // MainWindowHelp.cpp
    void install_context_help();
    void close_help();

    // MainWindowMenus.cpp
    void build_menus();
    QAction* add_action(QMenu* menu, const QString& text, const QKeySequence& shortcut, const QString& status_tip);

    std::unique_ptr<Session> session_;
    std::unique_ptr<SubscriberRepository> subscribers_;
    std::unique_ptr<CampaignRepository> campaigns_;
    std::unique_ptr<SegmentService> segments_;
    std::mutex provider_mutex_;
    std::shared_ptr<EmailProvider> email_provider_;
    std::unique_ptr<QLockFile> scheduler_lock_;
    std::unique_ptr<ScheduledCampaignSender> scheduled_sender_;
    CampaignScheduler* scheduler_ = nullptr;
    MainWindowActions actions_;
    QSplitter* splitter_ = nullptr;
    NavigationPanel* navigation_ = nullptr;
    QStackedWidget* views_ = nullptr;
    SubscriberListView* subscriber_view_ = nullptr;
    SubscriberPageView* subscriber_page_ = nullptr;
    CampaignListView* campaign_view_ = nullptr;
    SegmentListView* segment_view_ = nullptr;
    AnalyticsPage* analytics_page_ = nullptr;
    QLabel* count_label_ = nullptr;
    QPointer<HelpDialog> help_dialog_;
};

} // namespace brevlon
