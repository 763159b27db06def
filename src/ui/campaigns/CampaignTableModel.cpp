/*
 * Holds the campaign rows in memory and serves them to a Qt view as a flat table. New rows and a
 * changed sort column both end in the same sorting step, which reorders the row list itself, so a
 * view row is directly an index into that list. Replacing rows is announced as a reset, sorting as
 * a layout change that remaps persistent indexes by campaign id. Cell text, colours and tooltips
 * are computed on request from the status style helpers.
 */
#include "ui/campaigns/CampaignTableModel.h"

#include "ui/campaigns/CampaignStatusStyle.h"
#include "ui/common/DisplayText.h"

#include <QColor>
#include <QHash>

#include <algorithm>

namespace brevlon {

namespace {

const QString NO_TIME = QStringLiteral("—");

// Missing times sort before every real time.
int compare_times(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    // An optional that holds an invalid time counts as missing, just like an empty one.
    const bool has_a = a && a->isValid();
    const bool has_b = b && b->isValid();
    // Only a present gives 1, only b present gives -1, and both missing gives 0, so two rows
    // without a time tie.
    if (!has_a || !has_b)
        return int(has_a) - int(has_b);
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

int compare(const CampaignData& a, const CampaignData& b, CampaignColumn column) {
    switch (column) {
    case CampaignColumn::NAME:
        return a.name.compare(b.name, Qt::CaseInsensitive);
    case CampaignColumn::SUBJECT:
        return a.subject.compare(b.subject, Qt::CaseInsensitive);
    case CampaignColumn::STATUS:
        // Compares the stored status, not the label shown, so ascending order is draft, failed,
        // scheduled, sending, sent.
        return a.status.compare(b.status);
    case CampaignColumn::CREATED:
        return compare_times(a.created_at, b.created_at);
    case CampaignColumn::SCHEDULED:
        return compare_times(a.scheduled_for, b.scheduled_for);
    case CampaignColumn::SENT:
        return compare_times(a.sent_at, b.sent_at);
    }
    return 0;
}

} // namespace

CampaignTableModel::CampaignTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Sorting happens between the begin and end calls, so views read the rows again only once they are
// in their final order. The sort column and order survive the replacement.
void CampaignTableModel::set_campaigns(const QList<CampaignData>& campaigns) {
    beginResetModel();
    rows_ = campaigns;
    sort_rows();
    endResetModel();
}

std::optional<CampaignData> CampaignTableModel::get_campaign(int row) const {
    // Accepts any row number: the -1 of an invalid index gives an empty result instead of an
    // out-of-range access.
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return rows_[row];
}

std::optional<qint64> CampaignTableModel::get_campaign_id(int row) const {
    const std::optional<CampaignData> campaign = get_campaign(row);
    return campaign ? std::optional<qint64>(campaign->id) : std::nullopt;
}

int CampaignTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CampaignTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CAMPAIGN_COLUMN_COUNT;
}

QString CampaignTableModel::subject_cell(const QString& subject) {
    return display_text::shortened(subject, 50, 47);
}

QString CampaignTableModel::display_text(const CampaignData& campaign, CampaignColumn column) const {
    switch (column) {
    case CampaignColumn::NAME:
        return campaign.name;
    case CampaignColumn::SUBJECT:
        return subject_cell(campaign.subject);
    case CampaignColumn::STATUS:
        return CampaignStatusStyle::text(campaign.status);
    case CampaignColumn::CREATED:
        return CampaignStatusStyle::local_time_text(campaign.created_at);
    case CampaignColumn::SCHEDULED:
        // The dash stands for an empty optional only; a time that is present but invalid comes
        // back from the formatter as empty text.
        return campaign.scheduled_for ? CampaignStatusStyle::local_time_text(*campaign.scheduled_for) : NO_TIME;
    case CampaignColumn::SENT:
        return campaign.sent_at ? CampaignStatusStyle::local_time_text(*campaign.sent_at) : NO_TIME;
    }
    return QString();
}

QVariant CampaignTableModel::data(const QModelIndex& index, int role) const {
    // These checks must come before the row lookup and the cast to a column, as neither checks its
    // range.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size() || index.column() < 0 ||
        index.column() >= CAMPAIGN_COLUMN_COUNT)
        return QVariant();
    const CampaignData& campaign = rows_[index.row()];
    const auto column = static_cast<CampaignColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return display_text(campaign, column);
    case Qt::ForegroundRole:
        if (column == CampaignColumn::STATUS)
            return CampaignStatusStyle::readable_color(campaign.status);
        return QVariant();
    case Qt::ToolTipRole:
        if (column == CampaignColumn::STATUS)
            return CampaignStatusStyle::tooltip(campaign);
        // The cell may show a shortened subject, so the tooltip carries the full one.
        if (column == CampaignColumn::SUBJECT)
            return campaign.subject;
        return QVariant();
    case Qt::UserRole:
        // The id is available from a cell in any column, so a caller need not know which column
        // was clicked.
        return QVariant::fromValue<qint64>(campaign.id);
    default:
        return QVariant();
    }
}

QVariant CampaignTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList headers{QStringLiteral("Campaign Name"), QStringLiteral("Subject"),
                                     QStringLiteral("Status"),        QStringLiteral("Created"),
                                     QStringLiteral("Scheduled For"), QStringLiteral("Sent At")};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
        return QVariant();
    return headers[section];
}

void CampaignTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= CAMPAIGN_COLUMN_COUNT)
        return;
    // A layout change, not a reset: persistent indexes (the selection among
    // them) follow their campaign to its new row.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Ids are noted while the row numbers still match the old order; after sorting, the same
    // numbers would point at other campaigns. -1 marks an index whose row is out of range.
    QList<qint64> ids;
    for (const QModelIndex& index : before)
        ids << (index.row() >= 0 && index.row() < rows_.size() ? rows_[index.row()].id : -1);
    sort_column_ = static_cast<CampaignColumn>(column);
    sort_order_ = order;
    sort_rows();
    QHash<qint64, int> row_of;
    for (int row = 0; row < rows_.size(); ++row)
        row_of.insert(rows_[row].id, row);
    // Must match the old list entry by entry. If campaign 7 was selected in row 0 and sorts to row
    // 2, its index becomes row 2 with the same column; an id not found gives an invalid index.
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << (row_of.contains(ids[i]) ? index(row_of.value(ids[i]), before[i].column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Reorders the rows without telling views, so callers wrap it in a reset or a layout change.
// Descending order swaps the comparison rather than reversing the result, so ties keep their
// previous relative order in both directions. Rows without a time come first ascending and last
// descending.
void CampaignTableModel::sort_rows() {
    const CampaignColumn column = sort_column_;
    if (sort_order_ == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(),
                         [column](const CampaignData& a, const CampaignData& b) { return compare(a, b, column) < 0; });
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [column](const CampaignData& a, const CampaignData& b) { return compare(a, b, column) > 0; });
}

} // namespace brevlon
