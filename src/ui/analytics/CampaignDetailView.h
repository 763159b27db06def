#pragma once

#include "analytics/CampaignMetrics.h"
#include "analytics/RecipientRow.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace brevlon {

class DeliveryBreakdownChart;
class EngagementHeatmap;
class MetricCard;
class Session;
class TrendLineChart;

// The report of one campaign: twelve metric cards, its outcomes, its opens
// by weekday and hour, its open and click rates by day, the recipients a page
// of 50 at a time, and a CSV export. Reads only.
class CampaignDetailView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int PAGE_SIZE = 50;
    enum Column { EMAIL, NAME, STATUS, SENT_AT, ERROR, COLUMN_COUNT };

    explicit CampaignDetailView(Session& session, QWidget* parent = nullptr);

    // False, with the view unchanged, when the campaign does not exist.
    bool load_campaign(qint64 campaign_id);
    qint64 get_campaign_id() const { return campaign_id_; }
    CampaignMetrics get_metrics() const { return metrics_; }
    void go_to_page(int page);
    int current_page() const { return page_; }
    int page_count() const { return pages_; }

    // "<name>_report_<yyyyMMdd_HHmmss>.csv", unsafe characters replaced by "_".
    static QString proposed_file_name(const QString& campaign_name, qint64 campaign_id, const QDateTime& local_now);
    void export_report();
    // Writes the campaign summary; false with the reason shown when it failed.
    bool export_to(const QString& path);

    MetricCard* card(const QString& title) const { return cards_.value(title); }
    QLabel* title_label() const { return title_; }
    QLabel* simulated_label() const { return simulated_; }
    QTableWidget* recipient_table() const { return table_; }
    QLabel* page_label() const { return page_label_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    QPushButton* back_button() const { return back_; }
    QPushButton* export_button() const { return export_; }
    EngagementHeatmap* heatmap() const { return heatmap_; }
    DeliveryBreakdownChart* breakdown_chart() const { return breakdown_; }
    TrendLineChart* trend_chart() const { return trend_; }

  signals:
    void back_clicked();
    void subscriber_selected(qint64 subscriber_id);

  private:
    QWidget* build_cards(const QString& group, const QStringList& titles, bool rates);
    void update_metrics();
    void fill_row(int row, const RecipientRow& recipient);
    void apply_theme();

    Session& session_;
    qint64 campaign_id_ = 0;
    QString campaign_name_;
    CampaignMetrics metrics_;
    int page_ = 0;
    int pages_ = 1;
    QMap<QString, MetricCard*> cards_;
    QLabel* title_ = nullptr;
    QLabel* simulated_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* page_label_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* export_ = nullptr;
    EngagementHeatmap* heatmap_ = nullptr;
    DeliveryBreakdownChart* breakdown_ = nullptr;
    TrendLineChart* trend_ = nullptr;
};

} // namespace brevlon
