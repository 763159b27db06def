#pragma once

#include "analytics/DashboardFigures.h"

#include <QTableWidget>

namespace brevlon {

// The campaigns sent in the dashboard's range, one row each with its
// figures; activating a row asks for that campaign's report.
class DashboardCampaignTable : public QTableWidget {
    Q_OBJECT

  public:
    enum Column { NAME, SENT_AT, SENT, DELIVERED, OPEN_RATE, CLICK_RATE, BOUNCE_RATE, COLUMN_COUNT };
    // A bounce rate from here on is shown in the error colour, an open rate
    // from here on in the success colour.
    static constexpr double HIGH_BOUNCE_RATE = 5.0;
    static constexpr double GOOD_OPEN_RATE = 20.0;

    explicit DashboardCampaignTable(QWidget* parent = nullptr);

    void set_campaigns(const QList<DashboardFigures::CampaignRow>& campaigns);
    qint64 campaign_id_at(int row) const;
    // Recolours the rows for the current theme.
    void apply_theme();

  signals:
    void report_requested(qint64 campaign_id);

  private:
    QList<DashboardFigures::CampaignRow> campaigns_;
};

} // namespace brevlon
