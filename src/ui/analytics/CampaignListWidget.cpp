/*
 * Lists campaigns a page at a time and reports clicks on them as signals carrying the campaign id.
 * The state is the page, page size, sort column and direction; the pager buttons, sort_by and
 * set_page_size change it and then call refresh, which queries one page and rebuilds the table.
 * Sorting is done by the query, since the table holds only the visible page. Each row keeps its
 * campaign id on the item in the NAME column, where id_at reads it.
 */
#include "ui/analytics/CampaignListWidget.h"

#include "analytics/RecipientPageQuery.h"
#include "ui/common/NumberText.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.analytics.campaign_list_widget"));

// Builds a cell that can be selected but not edited; right aligns numbers so that their digits
// line up.
QTableWidgetItem* cell(const QString& text, bool right = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

CampaignListWidget::CampaignListWidget(Session& session, QWidget* parent) : QFrame(parent), session_(session) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setMinimumSize(500, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Recent Campaigns"), this);
    set_scaled_font(heading, 14, true);
    layout->addWidget(heading);

    table_ = new QTableWidget(0, COLUMN_COUNT, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Campaign Name"), QStringLiteral("Status"),
                                       QStringLiteral("Sent Date"), QStringLiteral("Recipients"),
                                       QStringLiteral("Open Rate")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->setToolTip(QStringLiteral("Double-click a campaign to open its report"));
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(NAME, QHeaderView::Stretch);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    for (auto [column, width] : {std::pair{STATUS, 100}, {SENT_DATE, 120}, {RECIPIENTS, 80}, {OPEN_RATE, 80}}) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        table_->setColumnWidth(column, scaled(width));
    }
    layout->addWidget(table_);

    auto* pager = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("Previous"), this);
    previous_->setMinimumWidth(scaled(80));
    page_label_ = new QLabel(QStringLiteral("Page 1 of 1"), this);
    page_label_->setAlignment(Qt::AlignCenter);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    next_->setMinimumWidth(scaled(80));
    pager->addWidget(previous_);
    pager->addWidget(page_label_, 1);
    pager->addWidget(next_);
    layout->addLayout(pager);

    // A header click goes to sort_by and so to a new query. Sorting the table itself would order
    // only the rows of the current page.
    connect(header, &QHeaderView::sectionClicked, this, &CampaignListWidget::sort_by);
    // Both buttons stop at the ends known from the last load, and refresh then clamps again with a
    // fresh count.
    connect(previous_, &QPushButton::clicked, this, [this] {
        page_ = std::max(0, page_ - 1);
        refresh();
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        page_ = std::min(pages_ - 1, page_ + 1);
        refresh();
    });
    // An id of 0 means the row has no name item, and then no signal is sent.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (const qint64 id = id_at(row))
            emit campaign_selected(id);
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const qint64 id = id_at(row))
            emit campaign_double_clicked(id);
    });
    refresh();
}

// Returns 0 when the row has no item, so callers can treat 0 as no campaign.
qint64 CampaignListWidget::id_at(int row) const {
    const QTableWidgetItem* name = table_->item(row, NAME);
    return name ? name->data(Qt::UserRole).toLongLong() : 0;
}

// A size of zero or less is ignored and the old one kept. The list returns to the first page
// because the same page number would now cover other rows.
void CampaignListWidget::set_page_size(int size) {
    if (size <= 0)
        return;
    page_size_ = size;
    page_ = 0;
    refresh();
}

// Clicking the current column reverses the order, while a new column starts descending. Moving to
// the name column thus gives Z to A first, and A to Z on the second click.
void CampaignListWidget::sort_by(int column) {
    if (column < 0 || column >= COLUMN_COUNT)
        return;
    if (column == sort_column_) {
        descending_ = !descending_;
    } else {
        sort_column_ = column;
        descending_ = true;
    }
    page_ = 0;
    refresh();
}

std::optional<qint64> CampaignListWidget::get_selected_campaign_id() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // The selected item may be in any column, so the id is looked up through its row.
    return id_at(selected.first()->row());
}

// Queries run before the table is touched: on an error the old rows stay and the result is false.
bool CampaignListWidget::refresh() {
    // The recipient and open-rate columns sort by send date.
    const CampaignListQuery::SortKey key = sort_column_ == NAME     ? CampaignListQuery::SortKey::NAME
                                           : sort_column_ == STATUS ? CampaignListQuery::SortKey::STATUS
                                                                    : CampaignListQuery::SortKey::SENT_AT;
    QList<CampaignListRow> rows;
    try {
        CampaignListQuery query(session_);
        pages_ = RecipientPageQuery::page_count(query.count(), page_size_);
        // The list may have shrunk since the last load: page_ 4 with 3 pages left becomes 2.
        // pages_ must be at least 1 for the clamp to be valid.
        page_ = std::clamp(page_, 0, pages_ - 1);
        rows = query.page(key, descending_, page_, page_size_);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error refreshing campaign list: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    // The header moves its own arrow when clicked, so it is set here to match the order that was
    // really queried.
    table_->horizontalHeader()->setSortIndicator(sort_column_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Emptying the table first removes the old items and the selection.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const CampaignListRow& r = rows.at(i);
        QTableWidgetItem* name = cell(r.name);
        name->setData(Qt::UserRole, r.id);
        table_->setItem(i, NAME, name);
        QString status = r.status;
        if (!status.isEmpty())
            status[0] = status[0].toUpper();
        table_->setItem(i, STATUS, cell(status));
        table_->setItem(
            i, SENT_DATE,
            cell(r.sent_at ? r.sent_at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("-")));
        table_->setItem(i, RECIPIENTS, cell(with_thousands(r.recipients), true));
        // A missing rate shows "-", which keeps it distinct from a real rate of "0.0%".
        table_->setItem(
            i, OPEN_RATE,
            cell(r.open_rate ? QString::number(*r.open_rate, 'f', 1) + QLatin1Char('%') : QStringLiteral("-"), true));
    }
    // page_ counts from zero and the label from one.
    page_label_->setText(QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(pages_));
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < pages_ - 1);
    logger.info(QStringLiteral("Campaign list refreshed: %1 campaigns, page %2 of %3")
                    .arg(rows.size())
                    .arg(page_ + 1)
                    .arg(pages_));
    return true;
}

} // namespace brevlon
