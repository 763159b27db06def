/*
 * Serves one page of subscribers to a Qt view as cell text, tooltips, alignment and ids. Two lists
 * carry the state: loaded_ keeps the order the rows arrived in, and rows_ is the sorted copy that
 * the view and the getters read. set_subscribers fills both inside a model reset, while sort()
 * only rebuilds rows_ and moves the view's persistent indexes along. The chosen column and order
 * are remembered, so the next page arrives sorted the same way. The total, page and page size
 * select no rows; they feed the row numbers and the page count.
 */
#include "ui/subscribers/SubscriberTableModel.h"

#include "utils/Logger.h"

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.models.subscriber_table_model"));

namespace {

const QString NO_VALUE = QStringLiteral("—");

// Stored tags are comma-separated; shown with a space after each comma.
QString tag_text(const QString& stored) {
    // Blank entries are dropped both before and after trimming: "a,, b ," becomes "a, b".
    QStringList tags;
    for (const QString& tag : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString t = tag.trimmed(); !t.isEmpty())
            tags << t;
    return tags.join(QStringLiteral(", "));
}

// Ascending "less than" for a column; rows without an opt-in date are handled by the caller.
bool key_less(const SubscriberData& a, const SubscriberData& b, SubscriberColumn column) {
    // Must stay a strict "less than", false for equal keys, because std::stable_sort relies on it.
    switch (column) {
    case SubscriberColumn::EMAIL:
        // Lower-casing makes the order ignore case, but the comparison is by character code, not
        // by locale, so "émile" sorts after "zoe".
        return a.email.toLower() < b.email.toLower();
    case SubscriberColumn::NAME:
        return a.name.toLower() < b.name.toLower();
    case SubscriberColumn::CONSENT:
        // False counts as less than true, so ascending order puts the rows without consent first.
        return !a.consent_given && b.consent_given;
    case SubscriberColumn::CONSENT_DATE:
        // Dereferences both dates unchecked; sort_rows() must have dealt with missing ones before
        // calling.
        return *a.consent_date < *b.consent_date;
    case SubscriberColumn::TAGS:
        return a.tags.toLower() < b.tags.toLower();
    }
    return false;
}

} // namespace

SubscriberTableModel::SubscriberTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int SubscriberTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SubscriberTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(COLUMN_HEADERS.size());
}

QVariant SubscriberTableModel::data(const QModelIndex& index, int role) const {
    // A valid index can outlive the rows it was made for, so the upper bounds are tested again
    // before rows_ is read.
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columnCount())
        return {};
    const SubscriberData& row = rows_.at(index.row());
    // Column numbers are cast straight to the enum, so its values have to follow the order of
    // COLUMN_HEADERS.
    const auto column = static_cast<SubscriberColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case SubscriberColumn::EMAIL:
            return row.email;
        case SubscriberColumn::NAME:
            return row.name.isEmpty() ? NO_VALUE : row.name;
        case SubscriberColumn::CONSENT:
            return row.consent_given ? QStringLiteral("✓") : QStringLiteral("✗");
        case SubscriberColumn::CONSENT_DATE:
            return row.consent_date ? row.consent_date->toString(QStringLiteral("yyyy-MM-dd")) : NO_VALUE;
        case SubscriberColumn::TAGS:
            return row.tags.trimmed().isEmpty() ? NO_VALUE : tag_text(row.tags);
        }
        break;
    case Qt::ToolTipRole:
        switch (column) {
        case SubscriberColumn::EMAIL:
            return row.email;
        case SubscriberColumn::NAME:
            return row.name.isEmpty() ? QStringLiteral("No name") : row.name;
        case SubscriberColumn::CONSENT:
            return row.consent_given ? QStringLiteral("Consent given") : QStringLiteral("No consent");
        case SubscriberColumn::CONSENT_DATE:
            return row.consent_date ? row.consent_date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + " UTC"
                                    : QStringLiteral("No consent date");
        case SubscriberColumn::TAGS:
            return row.tags.trimmed().isEmpty() ? QStringLiteral("No tags") : tag_text(row.tags);
        }
        break;
    case Qt::TextAlignmentRole:
        if (column == SubscriberColumn::CONSENT)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole:
        // The id is returned for every column, so a cell leads to its subscriber whatever the
        // current sort.
        return row.id;
    default:
        break;
    }
    return {};
}

QVariant SubscriberTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(COLUMN_HEADERS.size()))
            return {};
        return QString::fromUtf8(COLUMN_HEADERS[static_cast<size_t>(section)]);
    }
    // Row numbers run on across pages, with page_ counted from zero: page 2 at 50 per page starts
    // at 2 * 50 + 0 + 1 = 101. The cast comes first so that the product is computed in 64 bits.
    return static_cast<qint64>(page_) * page_size_ + section + 1;
}

void SubscriberTableModel::sort(int column, Qt::SortOrder order) {
    // A rejected column leaves the remembered sort and the shown rows as they were.
    if (column < 0 || column >= static_cast<int>(COLUMN_HEADERS.size())) {
        logger.warning(QStringLiteral("Invalid sort column: %1").arg(column));
        return;
    }
    sort_column_ = static_cast<SubscriberColumn>(column);
    sort_order_ = order;
    // Has to come before persistentIndexList(): selection models and views may create persistent
    // indexes in response to this signal, and those need moving too.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Row numbers lose their meaning once rows_ is rebuilt, so each index is remembered by
    // subscriber id.
    QList<qint64> ids;
    for (const QModelIndex& index : before)
        ids << rows_.at(index.row()).id;
    sort_rows();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // The search finds its row because sorting only permutes the same rows; this relies on ids
        // being unique within the page. If id 7 moves from row 0 to row 3, its index becomes row 3
        // in the same column.
        const auto at =
            std::find_if(rows_.cbegin(), rows_.cend(), [&](const SubscriberData& r) { return r.id == ids[i]; });
        after << index(static_cast<int>(at - rows_.cbegin()), before[i].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sorts from the loaded order, so rows with equal keys keep that order.
void SubscriberTableModel::sort_rows() {
    rows_ = loaded_;
    const SubscriberColumn column = sort_column_;
    const bool descending = sort_order_ == Qt::DescendingOrder;
    std::stable_sort(rows_.begin(), rows_.end(), [&](const SubscriberData& a, const SubscriberData& b) {
        // Decided before the direction is applied, so descending order cannot bring undated rows
        // to the top. Two undated rows compare as equal, and key_less() is reached only when both
        // dates exist.
        if (column == SubscriberColumn::CONSENT_DATE) {
            // Rows without a date go last in both orders.
            if (!a.consent_date || !b.consent_date)
                return a.consent_date.has_value() && !b.consent_date;
        }
        // Descending swaps the arguments instead of negating the result. A negated comparison
        // would call equal rows less than each other, which breaks the sort's contract.
        return descending ? key_less(b, a, column) : key_less(a, b, column);
    });
}

void SubscriberTableModel::set_subscribers(const QList<SubscriberData>& rows, qint64 total, int page) {
    beginResetModel();
    loaded_ = rows;
    total_ = total;
    page_ = page;
    // No layout signals are needed here, since the surrounding reset already invalidates every
    // index.
    sort_rows();
    endResetModel();
    // Sent after the reset has ended, so listeners read the finished rows.
    emit data_changed();
}

std::optional<SubscriberData> SubscriberTableModel::get_subscriber_at_row(int row) const {
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return rows_.at(row);
}

std::optional<qint64> SubscriberTableModel::get_subscriber_id_at_row(int row) const {
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return rows_.at(row).id;
}

void SubscriberTableModel::clear() {
    // The page size and the remembered sort survive a clear. Unlike set_subscribers(), this does
    // not emit data_changed.
    beginResetModel();
    loaded_.clear();
    rows_.clear();
    total_ = 0;
    page_ = 0;
    endResetModel();
}

void SubscriberTableModel::set_page_size(int size) {
    // The lower bound also keeps page_size_ above zero, which total_pages() needs for its
    // division. Rows already loaded are not touched.
    page_size_ = std::clamp(size, MIN_PAGE_SIZE, MAX_PAGE_SIZE);
}

int SubscriberTableModel::total_pages() const {
    // An empty list still counts as one page.
    if (total_ == 0)
        return 1;
    // Rounds up: at 50 per page, 100 subscribers give 149 / 50 = 2 pages and 101 give 150 / 50 =
    // 3.
    return static_cast<int>((total_ + page_size_ - 1) / page_size_);
}

} // namespace brevlon
