#pragma once

#include "repositories/SubscriberData.h"
#include "ui/subscribers/SubscriberColumn.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

namespace brevlon {

// The rows of one page of the subscriber list. Sorting only reorders the
// rows of the page in memory; paging is the view's business.
class SubscriberTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int DEFAULT_PAGE_SIZE = 50;
    static constexpr int MIN_PAGE_SIZE = 10;
    static constexpr int MAX_PAGE_SIZE = 200;

    explicit SubscriberTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Replaces the rows (a model reset) and sorts them by the remembered column and order.
    void set_subscribers(const QList<SubscriberData>& rows, qint64 total, int page);
    std::optional<SubscriberData> get_subscriber_at_row(int row) const;
    std::optional<qint64> get_subscriber_id_at_row(int row) const;
    void clear();

    const QList<SubscriberData>& subscribers() const { return rows_; }
    qint64 total_count() const { return total_; }
    int current_page() const { return page_; }
    void set_current_page(int page) { page_ = page; }
    int page_size() const { return page_size_; }
    // Clamped to 10..200.
    void set_page_size(int size);
    int total_pages() const;
    SubscriberColumn sort_column() const { return sort_column_; }
    Qt::SortOrder sort_order() const { return sort_order_; }

  signals:
    void data_changed();
    void loading_started();
    void loading_finished();

  private:
    void sort_rows();

    QList<SubscriberData> loaded_; // in the loader's order
    QList<SubscriberData> rows_;   // as shown
    qint64 total_ = 0;
    int page_ = 0;
    int page_size_ = DEFAULT_PAGE_SIZE;
    SubscriberColumn sort_column_ = SubscriberColumn::EMAIL;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

} // namespace brevlon
