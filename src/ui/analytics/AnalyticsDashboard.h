#pragma once

#include "analytics/DashboardFigures.h"
#include "ui/analytics/SyncOutcome.h"

#include <QFutureWatcher>
#include <QMap>
#include <QWidget>

#include <functional>
#include <memory>

class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace brevlon {

class CampaignListWidget;
class DashboardCampaignTable;
class EmailProvider;
class EngagementChart;
class EngagementHeatmap;
class EngagementPanel;
class MetricCard;
class Session;

// The analytics page's overview: six metric cards for a range of local
// days, the engagement over time and by weekday and hour, the campaigns
// sent in the range, and the actions that bring provider events in.
class AnalyticsDashboard : public QWidget {
    Q_OBJECT

  public:
    enum class RowColour { DEFAULT, RED, GREEN, PURPLE };
    static constexpr int RETENTION_DAYS = 7;
    static constexpr int DATE_DEBOUNCE_MS = 400;
    static constexpr const char* LAST_SYNC_KEY = "analytics/last_event_sync";

    // Where the provider's key and endpoints come from; asked each time they are needed.
    using ProviderSource = std::function<std::shared_ptr<EmailProvider>()>;

    AnalyticsDashboard(Session& session, ProviderSource provider, QWidget* parent = nullptr);

    ~AnalyticsDashboard() override;

    // Recomputes every figure now; false (logged, shown on the page) when it failed.
    bool refresh_metrics(bool include_simulated = false);
    // Recomputes real figures on a worker thread with its own session, so a
    // large database never freezes the window; the page updates when done.
    void request_refresh() { request_refresh_of(false); }
    // The same, with simulated events counted when asked.
    void request_refresh_of(bool include_simulated);
    bool is_refreshing() const;
    void set_date_range(const QDate& first_day, const QDate& last_day);
    // "subscribers", "active_campaigns", "open_rate", "click_rate", "emails_sent", "bounce_rate".
    QMap<QString, QString> get_metrics() const;
    void sync_events();
    void simulate_events();

    bool is_configured() const { return configured_; }
    bool auth_failed() const { return auth_failed_; }
    RowColour rate_row_colour() const { return row_colour_; }
    SyncOutcome last_sync_outcome() const { return last_outcome_; }
    const DashboardFigures& figures() const { return figures_; }

    MetricCard* card(const QString& key) const { return cards_.value(key); }
    QList<MetricCard*> rate_cards() const;
    QDateEdit* from_edit() const { return from_; }
    QDateEdit* to_edit() const { return to_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QPushButton* sync_button() const { return sync_button_; }
    QPushButton* simulate_button() const { return simulate_button_; }
    QPushButton* help_button() const { return help_button_; }
    QFrame* banner() const { return banner_; }
    QLabel* sync_status_label() const { return sync_status_; }
    DashboardCampaignTable* campaign_table() const { return table_; }
    CampaignListWidget* campaign_list() const { return campaign_list_; }
    EngagementPanel* engagement_panel() const { return engagement_; }
    EngagementChart* chart() const;
    // The heatmap the panel shows now.
    EngagementHeatmap* heatmap() const;

  signals:
    void subscribers_clicked();
    void campaigns_clicked();
    void campaign_report_requested(qint64 campaign_id);
    void help_requested();

  protected:
    // A key entered in the settings since is noticed when the page shows again.
    void showEvent(QShowEvent* event) override;

  private:
    struct Computed {
        DashboardFigures figures;
        bool include_simulated = false;
        bool green = false; // the refresh after a sync without errors
        QString error;      // empty when the figures were read
    };
    void on_refresh_finished();
    // The row's look after a sync or simulation, once its figures are shown.
    void mark_refreshed_figures(const Computed& computed);
    void show_figures(const DashboardFigures& figures, bool include_simulated);
    void show_error(const QString& message);
    bool read_configured() const;
    void build_layout();
    QWidget* build_header();
    void apply_provider_status();
    void apply_theme();
    void set_rate_row_colour(RowColour colour);
    void set_rate_subtitles(const QString& text);
    void show_sync_status();
    void on_sync_auth_failed();

    Session& session_;
    ProviderSource provider_;
    bool configured_ = false;
    bool auth_failed_ = false;
    RowColour row_colour_ = RowColour::DEFAULT;
    SyncOutcome last_outcome_ = SyncOutcome::NOT_RUN;
    DashboardFigures figures_;
    QMap<QString, MetricCard*> cards_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTimer* debounce_ = nullptr;
    QFutureWatcher<Computed>* watcher_ = nullptr;
    bool refresh_again_ = false;
    bool again_include_simulated_ = false;
    // Set by a sync without errors: the next refresh's figures turn the rate row green.
    bool green_after_refresh_ = false;
    bool refreshing_ = false; // until the worker's figures are shown
    // A worker's figures are shown only when nothing was refreshed since it started.
    int generation_ = 0;
    int worker_generation_ = 0;
    QPushButton* refresh_button_ = nullptr;
    QPushButton* sync_button_ = nullptr;
    QPushButton* simulate_button_ = nullptr;
    QPushButton* help_button_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* banner_text_ = nullptr;
    QLabel* sync_status_ = nullptr;
    QLabel* error_label_ = nullptr;
    QGroupBox* campaigns_group_ = nullptr;
    DashboardCampaignTable* table_ = nullptr;
    CampaignListWidget* campaign_list_ = nullptr;
    EngagementPanel* engagement_ = nullptr;
};

} // namespace brevlon
