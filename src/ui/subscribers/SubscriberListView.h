#pragma once

#include "repositories/SubscriberPage.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableView;

namespace brevlon {

class PaginationWidget;
class SubscriberTableModel;

// The subscriber page: a searchable, sortable, paged table. It reads no data
// itself: every page comes from the loader it is given, and add, edit and
// delete leave as signals.
class SubscriberListView : public QWidget {
    Q_OBJECT

  public:
    // Rows of page `page` (0-based) of size `page_size` for the search text, and the total.
    using DataLoader = std::function<SubscriberPage(int page, int page_size, const QString& search_text)>;

    explicit SubscriberListView(QWidget* parent = nullptr, int page_size = 50);

    void set_data_loader(DataLoader loader);
    // Reloads the current page with the current search text.
    void refresh();
    // An empty text takes the search box's text.
    void load_page(int page, const QString& search_text = QString());

    QList<qint64> get_selected_subscriber_ids() const;
    void clear_selection();
    void select_row(int row);
    // The Export button is offered only while an export handler exists.
    void set_export_available(bool available);

    SubscriberTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QLineEdit* search_box() const { return search_box_; }
    PaginationWidget* paging_bar() const { return paging_bar_; }
    QPushButton* add_button() const { return add_button_; }
    QPushButton* edit_button() const { return edit_button_; }
    QPushButton* delete_button() const { return delete_button_; }
    QPushButton* export_button() const { return export_button_; }

  signals:
    void subscriber_selected(qint64 id);
    void selection_changed(const QList<qint64>& ids);
    void add_requested();
    void edit_requested(qint64 id);
    void delete_requested(const QList<qint64>& ids);
    void export_requested();
    void page_changed(int page);
    void search_changed(const QString& text);

  private:
    QWidget* build_toolbar();
    void build_table();
    void connect_keys();
    void on_selection_changed();
    void on_search_changed(const QString& text);
    void on_edit();
    void on_delete();
    void show_context_menu(const QPoint& position);
    void go_to_page(int page);
    void refresh_paging();

    DataLoader loader_;
    SubscriberTableModel* model_ = nullptr;
    QLineEdit* search_box_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QTableView* table_ = nullptr;
    PaginationWidget* paging_bar_ = nullptr;
};

} // namespace brevlon
