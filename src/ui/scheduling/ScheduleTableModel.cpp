/*
 * Serves the loaded schedules to a view as read-only rows. set_entries() swaps the whole list; the
 * view then asks data() for each cell it needs, which answers with the schedule id or with the
 * text built by cell_text(). Zones looked up for the time column stay in a cache that outlasts a
 * reset.
 */
#include "ui/scheduling/ScheduleTableModel.h"

#include "services/scheduler/Timezones.h"

namespace brevlon {

ScheduleTableModel::ScheduleTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ScheduleTableModel::set_entries(std::vector<ScheduleListEntry> entries) {
    beginResetModel();
    // Swapped between the two reset calls, so that views drop their old indexes and ask for the
    // row count again.
    entries_ = std::move(entries);
    endResetModel();
}

int ScheduleTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int ScheduleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant ScheduleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
        index.column() >= COLUMN_COUNT)
        return {};
    const ScheduleListEntry& entry = entries_[static_cast<size_t>(index.row())];
    if (role == SCHEDULE_ID_ROLE)
        return QVariant::fromValue<qint64>(entry.schedule_id);
    if (role == Qt::DisplayRole)
        return cell_text(entry, index.column());
    return {};
}

QVariant ScheduleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the Column enum, whose values are the section numbers.
    static const QStringList titles{QStringLiteral("Campaign"), QStringLiteral("Scheduled Time"),
                                    QStringLiteral("Timezone"), QStringLiteral("Recurrence"), QStringLiteral("Status")};
    return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
}

QString ScheduleTableModel::zone_of(const ScheduleListEntry& entry) const {
    return entry.timezone.isEmpty() ? QStringLiteral("UTC") : entry.timezone;
}

QString ScheduleTableModel::cell_text(const ScheduleListEntry& entry, int column) const {
    switch (column) {
    case CAMPAIGN:
        // Without a name, campaign id 12 shows as "Campaign 12".
        return entry.campaign_name.value_or(QStringLiteral("Campaign %1").arg(entry.campaign_id));
    case SCHEDULED_TIME: {
        const QString id = zone_of(entry);
        auto it = zones_.constFind(id);
        if (it == zones_.constEnd()) {
            // An unknown zone shows the time in UTC, as everywhere else.
            const QString used = timezones::is_valid_timezone(id) ? id : QStringLiteral("UTC");
            // Kept under the stored id even when UTC stands in for it: an unknown "Foo/Bar" is
            // checked once, its times show in UTC, and the timezone column still reads "Foo/Bar".
            it = zones_.insert(id, {timezones::zone_or_throw(used), used});
        }
        return timezones::format_in_zone(entry.scheduled_time, it->first, it->second);
    }
    case TIMEZONE:
        return zone_of(entry);
    case RECURRENCE:
        return entry.recurrence_type.isEmpty() ? QStringLiteral("once") : entry.recurrence_type;
    case STATUS:
        return entry.status.isEmpty() ? QStringLiteral("pending") : entry.status;
    default:
        return {};
    }
}

} // namespace brevlon
