/*
 * Shows one set of dashboard figures in three ways: a daily line chart, a stack of three heatmaps
 * with a selector, and a bar comparison of campaigns. The constructor creates all the widgets
 * once, and show_figures() passes new data to each of them. The selector's index goes straight to
 * the stack, so changing the heatmap needs no new figures.
 */
#include "ui/analytics/EngagementPanel.h"

#include "ui/analytics/CampaignComparisonChart.h"
#include "ui/analytics/ClickRateHeatmap.h"
#include "ui/analytics/EngagementChart.h"
#include "ui/analytics/OpenRateHeatmap.h"
#include "ui/analytics/SendVolumeHeatmap.h"
#include "ui/theme/ThemeManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>

#include <algorithm>

namespace brevlon {

EngagementPanel::EngagementPanel(QWidget* parent) : QGroupBox(QStringLiteral("Engagement"), parent) {
    auto* layout = new QVBoxLayout(this);
    chart_ = new EngagementChart(this);
    layout->addWidget(chart_);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Heatmap:"), this);
    selector_ = new QComboBox(this);
    // The order of these entries, of the Heatmap enum, of heatmaps_ and of the stack's pages must
    // agree, because one index is used for all four.
    selector_->addItems({QStringLiteral("Opens"), QStringLiteral("Clicks"), QStringLiteral("Sends")});
    selector_->setToolTip(QStringLiteral("What the day-by-hour heatmap counts, in local time"));
    label->setBuddy(selector_);
    row->addWidget(label);
    row->addWidget(selector_);
    row->addStretch();
    layout->addLayout(row);

    stack_ = new QStackedWidget(this);
    // The dashboard counts events per cell: the value labels say what is counted.
    heatmaps_ = {new OpenRateHeatmap(stack_), new ClickRateHeatmap(stack_), new SendVolumeHeatmap(stack_)};
    heatmaps_.at(OPENS)->set_value_label(QStringLiteral("Opens"));
    heatmaps_.at(CLICKS)->set_value_label(QStringLiteral("Clicks"));
    // The value labels set above are only pending until plot() applies them.
    for (EngagementHeatmap* heatmap : heatmaps_) {
        heatmap->plot();
        stack_->addWidget(heatmap);
    }
    layout->addWidget(stack_);
    connect(selector_, &QComboBox::currentIndexChanged, stack_, &QStackedWidget::setCurrentIndex);

    comparison_ = new CampaignComparisonChart(this);
    comparison_->setMinimumHeight(scaled(320));
    layout->addWidget(comparison_);
}

// Relies on the constructor having filled the stack: an empty one has index -1, which at() does
// not accept.
EngagementHeatmap* EngagementPanel::current_heatmap() const {
    return heatmaps_.at(stack_->currentIndex());
}

void EngagementPanel::show_figures(const DashboardFigures& figures, const QString& zone, const QString& marker) {
    chart_->set_data(figures.daily, QStringLiteral("Opens and clicks per day") + zone + marker);
    // The grids are only pointed at here, which is enough because figures outlives the loop and
    // set_data() stores its own copy.
    const std::pair<const HeatmapData*, const char*> grids[] = {{&figures.open_heatmap, "Opens by Day & Hour"},
                                                                {&figures.click_heatmap, "Clicks by Day & Hour"},
                                                                {&figures.send_heatmap, "Emails Sent by Day & Hour"}};
    // Updates the hidden heatmaps too, so that each page is current when the selector brings it
    // up. The title has to be set before plot() to appear.
    for (int i = OPENS; i <= SENDS; ++i) {
        heatmaps_.at(i)->set_data(*grids[i].first);
        heatmaps_.at(i)->set_title(QString::fromLatin1(grids[i].second) + zone + marker);
        heatmaps_.at(i)->plot();
    }

    // The most recent campaigns, oldest on the left; long names are cut so the bars keep their room.
    QStringList names;
    QList<double> rates;
    // Takes campaigns from the front of the list, which is expected to be newest first. With 12
    // campaigns, rows 9 down to 0 are added, so row 0 ends up last; with none, the loop is skipped
    // and the comparison receives empty lists.
    const qsizetype count = std::min<qsizetype>(COMPARED_CAMPAIGNS, figures.campaigns.size());
    for (qsizetype i = count - 1; i >= 0; --i) {
        const DashboardFigures::CampaignRow& row = figures.campaigns.at(i);
        // A name of 24 characters stays whole; one of 25 or more becomes its first 23 plus an
        // ellipsis, so 24 is the longest label.
        names << (row.name.size() > 24 ? row.name.left(23) + QChar(0x2026) : row.name);
        rates << row.metrics.open_rate();
    }
    comparison_->set_campaign_comparison(names, rates, QStringLiteral("Open Rate (%)"));
}

} // namespace brevlon
