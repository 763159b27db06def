#pragma once

#include "repositories/ScheduleListEntry.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QTimeZone>

#include <utility>
#include <vector>

namespace brevlon {

// The schedule manager's rows. Refreshing is one model reset; a row's time
// is formatted in its zone only when a view asks for it, so a long list
// costs no more than the rows in sight.
class ScheduleTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { CAMPAIGN, SCHEDULED_TIME, TIMEZONE, RECURRENCE, STATUS, COLUMN_COUNT };
    // Every cell carries its row's schedule id under this role.
    static constexpr int SCHEDULE_ID_ROLE = Qt::UserRole + 1;

    explicit ScheduleTableModel(QObject* parent = nullptr);

    void set_entries(std::vector<ScheduleListEntry> entries);
    const std::vector<ScheduleListEntry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QString cell_text(const ScheduleListEntry& entry, int column) const;
    QString zone_of(const ScheduleListEntry& entry) const;

    std::vector<ScheduleListEntry> entries_;
    // Looked up once per stored zone (with the id it formats as); most lists
    // use a handful.
    mutable QHash<QString, std::pair<QTimeZone, QString>> zones_;
};

} // namespace brevlon
