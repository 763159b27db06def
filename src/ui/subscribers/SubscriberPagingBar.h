#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

namespace brevlon {

// The paging row under the subscriber table: first, previous, page number,
// next, last and the record label. It only shows state and reports clicks;
// the list view decides what a click loads.
class SubscriberPagingBar : public QWidget {
    Q_OBJECT

  public:
    explicit SubscriberPagingBar(QWidget* parent = nullptr);

    // page is 0-based; rows is the number of rows shown on it.
    void show_state(int page, int total_pages, int page_size, int rows, qint64 total);

    QPushButton* first_button() const { return first_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    QPushButton* last_button() const { return last_; }
    QSpinBox* page_box() const { return page_box_; }
    QLabel* of_label() const { return of_label_; }
    QLabel* record_label() const { return record_label_; }

  signals:
    void first_clicked();
    void previous_clicked();
    void next_clicked();
    void last_clicked();
    // A page number chosen in the box, 0-based.
    void page_entered(int page);

  private:
    QPushButton* first_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* last_ = nullptr;
    QSpinBox* page_box_ = nullptr;
    QLabel* of_label_ = nullptr;
    QLabel* record_label_ = nullptr;
};

} // namespace brevlon
