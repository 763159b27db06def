#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace brevlon {

// Paging control: first/previous/next/last buttons, a page number box, a
// page-size choice and a "Showing a-b of n" label. Pages are 0-based inside,
// 1-based on screen. Setters never emit; only the user's navigation does.
class PaginationWidget : public QWidget {
    Q_OBJECT

  public:
    static const QList<int> DEFAULT_PAGE_SIZES;

    struct Options {
        // Named in the label ("0 subscribers", "Showing 1-50 of 1,234
        // subscribers"); without one it reads "0 records" and "Showing 1-50 of 1,234".
        QString record_noun;
        bool page_size_choice = true;
        // Off where the page around the pager binds the same keys.
        bool shortcuts = true;
    };

    explicit PaginationWidget(QWidget* parent = nullptr, int page_size = 50,
                              const QList<int>& page_sizes = DEFAULT_PAGE_SIZES);
    PaginationWidget(QWidget* parent, int page_size, const QList<int>& page_sizes, const Options& options);

    int current_page() const { return current_page_; }
    int page_size() const { return page_size_; }
    int total_records() const { return total_records_; }
    int total_pages() const;
    int start_record() const;
    int end_record() const;

    void set_total_records(int total);
    void set_current_page(int page);
    void set_page_size(int size);
    void reset();

    QPushButton* first_button() const { return first_button_; }
    QPushButton* previous_button() const { return previous_button_; }
    QPushButton* next_button() const { return next_button_; }
    QPushButton* last_button() const { return last_button_; }
    QSpinBox* page_box() const { return page_box_; }
    QComboBox* size_box() const { return size_box_; }
    QLabel* of_label() const { return of_label_; }
    QLabel* record_label() const { return record_label_; }

  signals:
    void page_changed(int page, int page_size);
    void page_size_changed(int page_size);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_layout();
    void refresh();
    void go_to(int page);
    void on_page_typed(int number);
    void on_page_size_chosen(int index);

    Options options_;
    QList<int> page_sizes_;
    int current_page_ = 0;
    int page_size_ = 50;
    int total_records_ = 0;

    QPushButton* first_button_ = nullptr;
    QPushButton* previous_button_ = nullptr;
    QPushButton* next_button_ = nullptr;
    QPushButton* last_button_ = nullptr;
    QSpinBox* page_box_ = nullptr;
    QLabel* of_label_ = nullptr;
    QComboBox* size_box_ = nullptr;
    QLabel* record_label_ = nullptr;
};

} // namespace brevlon
