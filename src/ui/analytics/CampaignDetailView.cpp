/*
 * Shows one campaign's report and exports its summary to a file. The constructor builds the empty
 * widgets; load_campaign then looks the campaign up, stores its id and name, fills the cards and
 * charts through update_metrics and the recipient table through go_to_page. campaign_id_ is the
 * shared key for these queries, and 0 means that no campaign is loaded. Query errors are caught
 * and logged here instead of reaching the caller. A theme change goes through apply_theme, which
 * loads the current recipient page again.
 */
#include "ui/analytics/CampaignDetailView.h"

#include "analytics/CampaignRateTrend.h"
#include "analytics/DashboardQuery.h"
#include "analytics/EventAggregator.h"
#include "analytics/RecipientPageQuery.h"
#include "analytics/ReportExporter.h"
#include "repositories/CampaignRepository.h"
#include "ui/analytics/DeliveryBreakdownChart.h"
#include "ui/analytics/EngagementHeatmap.h"
#include "ui/analytics/MetricCard.h"
#include "ui/analytics/PlainMessage.h"
#include "ui/analytics/TrendLineChart.h"
#include "ui/common/NumberText.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.analytics.campaign_detail_view"));

// Expects a rate that is already a percentage and keeps one decimal: 12.34 becomes "12.3%", not
// 1234%.
QString rate_text(double rate) {
    return QString::number(rate, 'f', 1) + QLatin1Char('%');
}

} // namespace

CampaignDetailView::CampaignDetailView(Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    // Smaller than the designed 900 x 600 so the report fits beside the navigation at large fonts.
    setMinimumSize(600, 400);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(16);

    auto* header = new QHBoxLayout;
    back_ = new QPushButton(QStringLiteral("< Back"), this);
    back_->setMinimumWidth(scaled(80));
    title_ = new QLabel(QStringLiteral("Campaign Details"), this);
    // The label later shows the campaign's name. As plain text, a name that contains markup is
    // shown literally instead of being rendered.
    title_->setTextFormat(Qt::PlainText);
    set_scaled_font(title_, 18, true);
    // On a line of its own, wrapping, so a long name never pushes the buttons out of sight.
    title_->setWordWrap(true);
    export_ = new QPushButton(QStringLiteral("Export Report"), this);
    export_->setMinimumWidth(scaled(100));
    header->addWidget(back_);
    header->addStretch();
    header->addWidget(export_);
    outer->addLayout(header);
    outer->addWidget(title_);
    simulated_ = new QLabel(QStringLiteral("These figures include simulated events."), this);
    simulated_->hide();
    outer->addWidget(simulated_);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the scroll area, so the cards and tables use the space
    // there is.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(16);
    layout->addWidget(build_cards(
        QStringLiteral("Delivery Metrics"),
        {QStringLiteral("Sent"), QStringLiteral("Delivered"), QStringLiteral("Bounced"), QStringLiteral("Dropped")},
        false));
    layout->addWidget(build_cards(QStringLiteral("Engagement Metrics"),
                                  {QStringLiteral("Opens"), QStringLiteral("Unique Opens"), QStringLiteral("Clicks"),
                                   QStringLiteral("Unique Clicks")},
                                  false));
    layout->addWidget(build_cards(QStringLiteral("Engagement Rates"),
                                  {QStringLiteral("Open Rate"), QStringLiteral("Click Rate"),
                                   QStringLiteral("Bounce Rate"), QStringLiteral("Spam Rate")},
                                  true));

    auto* engagement = new QGroupBox(QStringLiteral("Delivery and Engagement"), content);
    // Side by side, or one above the other when the font is large.
    auto* engagement_rows = new QVBoxLayout(engagement);
    // The direction is chosen once, while building. A factor of exactly 1.4 still gives side by
    // side, and build_cards uses the same limit for its columns.
    auto* engagement_layout = new QBoxLayout(scale_factor() > 1.4 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    breakdown_ = new DeliveryBreakdownChart(engagement);
    heatmap_ = new EngagementHeatmap(engagement);
    heatmap_->set_value_label(QStringLiteral("Opens"));
    engagement_layout->addWidget(breakdown_);
    engagement_layout->addWidget(heatmap_, 1);
    engagement_rows->addLayout(engagement_layout);
    trend_ = new TrendLineChart(engagement);
    trend_->setMinimumHeight(scaled(300));
    engagement_rows->addWidget(trend_);
    layout->addWidget(engagement);

    auto* recipients = new QGroupBox(QStringLiteral("Recipients"), content);
    auto* recipients_layout = new QVBoxLayout(recipients);
    table_ = new QTableWidget(0, COLUMN_COUNT, recipients);
    table_->setHorizontalHeaderLabels({QStringLiteral("Email"), QStringLiteral("Name"), QStringLiteral("Status"),
                                       QStringLiteral("Sent At"), QStringLiteral("Error")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->setMinimumHeight(scaled(300));
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(EMAIL, QHeaderView::Stretch);
    columns->setSectionResizeMode(ERROR, QHeaderView::Stretch);
    // These columns keep a fixed width that follows the font scale, and the two stretching columns
    // share what is left.
    for (auto [column, width] : {std::pair{NAME, 150}, {STATUS, 100}, {SENT_AT, 140}}) {
        columns->setSectionResizeMode(column, QHeaderView::Fixed);
        table_->setColumnWidth(column, scaled(width));
    }
    recipients_layout->addWidget(table_);
    auto* pager = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("Previous"), recipients);
    previous_->setMinimumWidth(scaled(80));
    page_label_ = new QLabel(QStringLiteral("Page 1 of 1"), recipients);
    page_label_->setAlignment(Qt::AlignCenter);
    next_ = new QPushButton(QStringLiteral("Next"), recipients);
    next_->setMinimumWidth(scaled(80));
    // Both stay off until go_to_page knows how many pages there are.
    previous_->setEnabled(false);
    next_->setEnabled(false);
    pager->addWidget(previous_);
    pager->addWidget(page_label_, 1);
    pager->addWidget(next_);
    recipients_layout->addLayout(pager);
    layout->addWidget(recipients);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    connect(back_, &QPushButton::clicked, this, &CampaignDetailView::back_clicked);
    connect(export_, &QPushButton::clicked, this, &CampaignDetailView::export_report);
    // The handlers pass the neighbouring page unchecked because go_to_page clamps it to the valid
    // range.
    connect(previous_, &QPushButton::clicked, this, [this] { go_to_page(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { go_to_page(page_ + 1); });
    // A click in any column works, because the subscriber id is read from the email item of the
    // clicked row, where fill_row stored it.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (const QTableWidgetItem* email = table_->item(row, EMAIL))
            emit subscriber_selected(email->data(Qt::UserRole).toLongLong());
    });
    // No campaign is loaded yet, so this first call only colours the notice about simulated
    // events. That label must exist by now.
    apply_theme();
    connect(&get_theme_manager(), &ThemeManager::theme_changed, this, &CampaignDetailView::apply_theme);
}

// Each title is both the card's caption and its key in cards_. update_metrics and card() find
// cards by exactly these strings, so a title has to be changed in both places, and it must be
// unique across the groups. With rates set, a card starts at "0%" instead of "0".
QWidget* CampaignDetailView::build_cards(const QString& group, const QStringList& titles, bool rates) {
    auto* box = new QGroupBox(group, this);
    auto* grid = new QGridLayout(box);
    grid->setSpacing(12);
    // Two columns of cards when the font is large.
    const int columns = scale_factor() > 1.4 ? 2 : 4;
    int index = 0;
    for (const QString& title : titles) {
        auto* card = new MetricCard(title, rates ? QStringLiteral("0%") : QStringLiteral("0"), QString(), false, box);
        cards_.insert(title, card);
        // Cards fill row by row: the fourth card (index 3) goes to row 0, column 3 with four
        // columns, and to row 1, column 1 with two.
        grid->addWidget(card, index / columns, index % columns);
        ++index;
    }
    return box;
}

// A failed lookup is logged and then treated like a missing campaign. Both return before any
// member changes, so the previous report stays on screen. The result tells only whether the
// campaign was found, as update_metrics and go_to_page handle their own errors.
bool CampaignDetailView::load_campaign(qint64 campaign_id) {
    logger.info(QStringLiteral("Loading campaign %1").arg(campaign_id));
    std::optional<Campaign> campaign;
    try {
        campaign = CampaignRepository(session_).get_by_id(campaign_id);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error loading campaign: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!campaign) {
        logger.warning(QStringLiteral("Campaign %1 not found").arg(campaign_id));
        return false;
    }
    // The id must be set before the two calls below, since both query by it and go_to_page does
    // nothing while it is 0.
    campaign_id_ = campaign_id;
    campaign_name_ = campaign->name();
    title_->setText(QStringLiteral("Campaign: ") + campaign_name_);
    update_metrics();
    // go_to_page moves page_ only after its count query succeeds, so this reset makes a new
    // campaign start at the first page even if that query fails.
    page_ = 0;
    go_to_page(0);
    logger.info(QStringLiteral("Campaign %1 loaded successfully").arg(campaign_id));
    return true;
}

// Charts are filled inside the try block as their data arrives. The cards come last and are
// reached only when none of the queries threw.
void CampaignDetailView::update_metrics() {
    try {
        // Fetched first because the breakdown chart and the daily rates below take their counts
        // from metrics_.
        metrics_ = EventAggregator(session_).get_campaign_metrics(campaign_id_);
        DashboardQuery query(session_);
        simulated_->setVisible(query.has_simulated_events(campaign_id_));
        heatmap_->set_data(query.campaign_open_heatmap(campaign_id_));
        heatmap_->set_title(QStringLiteral("Opens by Day & Hour (local time)"));
        heatmap_->plot();
        breakdown_->set_delivery_data(metrics_.delivered, metrics_.bounces, metrics_.dropped, metrics_.deferred,
                                      metrics_.spam_reports);
        QStringList days;
        QList<double> opens, clicks;
        // The three lists stay parallel: each day adds one label and one value to both rate lists,
        // so the same position means the same day.
        for (const CampaignRateTrend::Day& day :
             CampaignRateTrend(session_).compute(campaign_id_, metrics_.delivered)) {
            days << day.day.toString(QStringLiteral("MM-dd"));
            opens << day.open_rate;
            clicks << day.click_rate;
        }
        trend_->set_open_rate_trend(days, opens, clicks);
        trend_->set_title(QStringLiteral("Open and click rate by day (local time)"));
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error updating metrics: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    const CampaignMetrics& m = metrics_;
    // The "Sent" card shows the processed count, which is kept apart from the delivered count on
    // the next card.
    cards_["Sent"]->set_value(with_thousands(m.processed));
    cards_["Delivered"]->set_value(with_thousands(m.delivered));
    cards_["Bounced"]->set_value(with_thousands(m.bounces));
    cards_["Dropped"]->set_value(with_thousands(m.dropped));
    cards_["Opens"]->set_value(with_thousands(m.opens));
    cards_["Unique Opens"]->set_value(with_thousands(m.unique_opens));
    cards_["Clicks"]->set_value(with_thousands(m.clicks));
    cards_["Unique Clicks"]->set_value(with_thousands(m.unique_clicks));
    cards_["Open Rate"]->set_value(rate_text(m.open_rate()));
    cards_["Click Rate"]->set_value(rate_text(m.click_rate()));
    cards_["Bounce Rate"]->set_value(rate_text(m.bounce_rate()));
    cards_["Spam Rate"]->set_value(rate_text(m.spam_rate()));
}

// Pages count from zero. Queries run before the table is touched, so when one throws the rows
// already shown stay in place. Without a loaded campaign the call has no effect.
void CampaignDetailView::go_to_page(int page) {
    if (campaign_id_ == 0)
        return;
    QList<RecipientRow> rows;
    try {
        RecipientPageQuery query(session_);
        // The count is read again on each call, so the number of pages follows recipients added or
        // removed since the last one.
        pages_ = RecipientPageQuery::page_count(query.count(campaign_id_), PAGE_SIZE);
        // With 3 pages, a request for page 3 gives 2 and a request for -1 gives 0. std::clamp
        // needs an upper bound not below the lower one, so pages_ must be at least 1 even for a
        // campaign without recipients.
        page_ = std::clamp(page, 0, pages_ - 1);
        rows = query.page(campaign_id_, page_, PAGE_SIZE);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error updating recipient table: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // Going through zero rows deletes the old items and drops the selection, so nothing of the
    // previous page is carried over.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        fill_row(row, rows.at(row));
    // The label counts from one: page_ 0 of 3 reads "Page 1 of 3", and Next stays enabled until
    // page_ is 2.
    page_label_->setText(QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(pages_));
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < pages_ - 1);
}

// Addresses, names and bounce reasons come from outside: plain items, cut to a readable length.
void CampaignDetailView::fill_row(int row, const RecipientRow& r) {
    auto item = [](const QString& text) {
        auto* cell = new QTableWidgetItem(text);
        // Without the editable flag the cell can be selected but not changed.
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        return cell;
    };
    QTableWidgetItem* email = item(r.email);
    // The table's click handler reads this id to emit subscriber_selected, so it has to stay on
    // the item in the EMAIL column.
    email->setData(Qt::UserRole, r.subscriber_id);
    table_->setItem(row, EMAIL, email);
    table_->setItem(row, NAME, item(r.name.isEmpty() ? QStringLiteral("-") : r.name));
    // Only this copy gets the capital letter. The comparisons below use the untouched lower-case
    // r.status, and the empty check protects the access to the first character.
    QString status = r.status;
    if (!status.isEmpty())
        status[0] = status[0].toUpper();
    QTableWidgetItem* status_item = item(status);
    // A status other than these three keeps the table's normal text colour. The colour is fixed
    // when the row is filled, which is why a theme change has to fill the rows again.
    if (r.status == QLatin1String("delivered"))
        status_item->setForeground(text_tone_colour(TextTone::SUCCESS));
    else if (r.status == QLatin1String("bounced") || r.status == QLatin1String("failed"))
        status_item->setForeground(text_tone_colour(TextTone::ERROR));
    table_->setItem(row, STATUS, status_item);
    // Times are shown in the user's local time zone, and a recipient without a timestamp gets "-".
    table_->setItem(row, SENT_AT,
                    item(r.timestamp ? r.timestamp->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                     : QStringLiteral("-")));
    // The cell is limited to 200 and the tooltip to 600, so hovering shows more of a long reason.
    QTableWidgetItem* error = item(plain_message::readable(r.error_message, 200));
    error->setToolTip(plain_message::tooltip(plain_message::readable(r.error_message, 600)));
    table_->setItem(row, ERROR, error);
}

// Depends only on its arguments, the clock time included, so the same input gives the same name.
// "Spring Sale!" becomes "Spring_Sale_" before the suffix is added, and an empty name with id 7
// becomes "campaign_7". Accented and other non-ASCII letters are replaced too.
QString CampaignDetailView::proposed_file_name(const QString& campaign_name, qint64 campaign_id,
                                               const QDateTime& local_now) {
    QString base = campaign_name.isEmpty() ? QStringLiteral("campaign_%1").arg(campaign_id) : campaign_name;
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return base + QStringLiteral("_report_") + local_now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".csv");
}

void CampaignDetailView::export_report() {
    if (campaign_id_ == 0) {
        plain_message::warning(this, QStringLiteral("No Campaign"), QStringLiteral("No campaign loaded to export."));
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Campaign Report"),
                                     proposed_file_name(campaign_name_, campaign_id_, QDateTime::currentDateTime()),
                                     QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // An empty path means the dialog was cancelled. The result of export_to can be dropped because
    // it has already told the user how the export went.
    if (!path.isEmpty())
        export_to(path);
}

// Exports whatever campaign_id_ holds, so a campaign must be loaded first; export_report checks
// this before it asks for a path.
bool CampaignDetailView::export_to(const QString& path) {
    const ExportResult result = ReportExporter(session_).export_campaign_summary(campaign_id_, path);
    if (!result.success) {
        logger.error(QStringLiteral("Export error: %1").arg(result.error));
        plain_message::critical(this, QStringLiteral("Export Error"),
                                QStringLiteral("Failed to export campaign report:\n\n") +
                                    plain_message::readable(result.error));
        return false;
    }
    logger.info(QStringLiteral("Campaign %1 report exported to %2").arg(campaign_id_).arg(path));
    plain_message::information(this, QStringLiteral("Export Complete"),
                               QStringLiteral("Campaign report exported successfully to:\n\n") + path);
    return true;
}

// The notice takes its colour from a style sheet and is simply set again. The status colours sit
// in the table items, so the current page is queried and filled anew.
void CampaignDetailView::apply_theme() {
    simulated_->setStyleSheet(QStringLiteral("color: %1;").arg(text_tone_colour(TextTone::WARNING).name()));
    if (campaign_id_ != 0)
        go_to_page(page_);
}

} // namespace brevlon
