/*
 * Fills a read-only table from a list of campaigns and reports which one the user activates.
 * set_campaigns() keeps a copy of the list and rebuilds all rows from it, storing each campaign's
 * id in its name cell. Activating a row reads that id back and emits it. apply_theme() colours the
 * rates from the kept copy, not from the cell texts, so row numbers and list positions must stay
 * the same; sorting the items in place would break that.
 */
#include "ui/analytics/DashboardCampaignTable.h"

#include "ui/common/NumberText.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QHeaderView>

namespace brevlon {

namespace {

QString rate_text(double rate) {
    return QString::number(rate, 'f', 1) + QLatin1Char('%');
}

// The flags leave out Qt::ItemIsEditable, so the cell itself refuses editing, besides the table's
// own edit triggers. Numbers are right-aligned so that their digits line up.
QTableWidgetItem* cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

DashboardCampaignTable::DashboardCampaignTable(QWidget* parent) : QTableWidget(0, COLUMN_COUNT, parent) {
    setHorizontalHeaderLabels({QStringLiteral("Campaign"), QStringLiteral("Sent At (local time)"),
                               QStringLiteral("Sent"), QStringLiteral("Delivered"), QStringLiteral("Open Rate"),
                               QStringLiteral("Click Rate"), QStringLiteral("Bounce Rate")});
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionResizeMode(NAME, QHeaderView::Stretch);
    // Relies on SENT_AT following NAME directly in the enum: the name column takes the spare width
    // and the others fit their contents.
    for (int column = SENT_AT; column < COLUMN_COUNT; ++column)
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    setMinimumHeight(scaled(160));
    setToolTip(QStringLiteral("Double-click a campaign to open its report"));
    // What counts as activation (double click, single click, Enter) depends on the platform's
    // style. A row without an id yields 0 and emits nothing.
    connect(this, &QTableWidget::cellActivated, this, [this](int row, int) {
        if (const qint64 id = campaign_id_at(row); id > 0)
            emit report_requested(id);
    });
    connect(&get_theme_manager(), &ThemeManager::theme_changed, this, &DashboardCampaignTable::apply_theme);
}

// item() returns null for a row out of range or not yet filled, which becomes 0, the value for "no
// campaign".
qint64 DashboardCampaignTable::campaign_id_at(int row) const {
    const QTableWidgetItem* name = item(row, NAME);
    return name ? name->data(Qt::UserRole).toLongLong() : 0;
}

void DashboardCampaignTable::set_campaigns(const QList<DashboardFigures::CampaignRow>& campaigns) {
    campaigns_ = campaigns;
    // Going through zero rows deletes the old items first, so nothing from the previous list
    // lingers in a reused row.
    setRowCount(0);
    setRowCount(static_cast<int>(campaigns.size()));
    for (int row = 0; row < campaigns.size(); ++row) {
        const DashboardFigures::CampaignRow& c = campaigns.at(row);
        QTableWidgetItem* name = cell(c.name, false);
        name->setData(Qt::UserRole, c.id);
        setItem(row, NAME, name);
        setItem(row, SENT_AT,
                cell(c.sent_at.isValid() ? c.sent_at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                         : QStringLiteral("-"),
                     false));
        setItem(row, SENT, cell(with_thousands(c.metrics.processed), true));
        setItem(row, DELIVERED, cell(with_thousands(c.metrics.delivered), true));
        setItem(row, OPEN_RATE, cell(rate_text(c.metrics.open_rate()), true));
        setItem(row, CLICK_RATE, cell(rate_text(c.metrics.click_rate()), true));
        setItem(row, BOUNCE_RATE, cell(rate_text(c.metrics.bounce_rate()), true));
    }
    // The fresh items carry no colours yet, so this must come after the fill.
    apply_theme();
}

void DashboardCampaignTable::apply_theme() {
    const QColor good = text_tone_colour(TextTone::SUCCESS);
    const QColor bad = text_tone_colour(TextTone::ERROR);
    // Before the first list arrives there are no rows, so a theme change does nothing here.
    for (int row = 0; row < rowCount() && row < campaigns_.size(); ++row) {
        const CampaignMetrics& m = campaigns_.at(row).metrics;
        // An empty QVariant removes the colour, so the cell goes back to the palette's text
        // colour. The unrounded rate is compared: 19.96 is written as 20.0% but stays uncoloured.
        if (QTableWidgetItem* open = item(row, OPEN_RATE))
            open->setData(Qt::ForegroundRole, m.open_rate() >= GOOD_OPEN_RATE ? QVariant(good) : QVariant());
        if (QTableWidgetItem* bounce = item(row, BOUNCE_RATE))
            bounce->setData(Qt::ForegroundRole, m.bounce_rate() >= HIGH_BOUNCE_RATE ? QVariant(bad) : QVariant());
    }
}

} // namespace brevlon
