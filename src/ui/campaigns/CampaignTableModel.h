#pragma once

#include "ui/campaigns/CampaignColumn.h"
#include "ui/campaigns/CampaignData.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

namespace brevlon {

// All campaigns of the list, sorted in memory by the chosen column
// (initially Created, newest first).
class CampaignTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit CampaignTableModel(QObject* parent = nullptr);

    // Replaces all rows and applies the current sort (a model reset).
    void set_campaigns(const QList<CampaignData>& campaigns);
    std::optional<CampaignData> get_campaign(int row) const;
    std::optional<qint64> get_campaign_id(int row) const;
    const QList<CampaignData>& campaigns() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    CampaignColumn sort_column() const { return sort_column_; }
    Qt::SortOrder sort_order() const { return sort_order_; }

    // Subject cell text: longer than 50 characters gives 47 and "...".
    static QString subject_cell(const QString& subject);

  private:
    void sort_rows();
    QString display_text(const CampaignData& campaign, CampaignColumn column) const;

    QList<CampaignData> rows_;
    CampaignColumn sort_column_ = CampaignColumn::CREATED;
    Qt::SortOrder sort_order_ = Qt::DescendingOrder;
};

} // namespace brevlon
