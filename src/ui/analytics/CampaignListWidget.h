#pragma once

#include "analytics/CampaignListQuery.h"

#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace brevlon {

class Session;

// A compact, sortable list of all campaigns, ten a page, for picking one to
// look at: a click selects it, a double click opens its report.
class CampaignListWidget : public QFrame {
    Q_OBJECT

  public:
    enum Column { NAME, STATUS, SENT_DATE, RECIPIENTS, OPEN_RATE, COLUMN_COUNT };

    explicit CampaignListWidget(Session& session, QWidget* parent = nullptr);

    // False (logged) when the list could not be read.
    bool refresh();
    // Values above 0 only; returns to the first page.
    void set_page_size(int size);
    int page_size() const { return page_size_; }
    int current_page() const { return page_; }
    int sort_column() const { return sort_column_; }
    bool sort_descending() const { return descending_; }
    // As a click on the column's header: the current column flips its order,
    // another becomes the sort column, descending.
    void sort_by(int column);
    std::optional<qint64> get_selected_campaign_id() const;

    QTableWidget* table() const { return table_; }
    QLabel* page_label() const { return page_label_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }

  signals:
    void campaign_selected(qint64 campaign_id);
    void campaign_double_clicked(qint64 campaign_id);

  private:
    qint64 id_at(int row) const;

    Session& session_;
    int page_size_ = 10;
    int page_ = 0;
    int pages_ = 1;
    int sort_column_ = SENT_DATE;
    bool descending_ = true;
    QTableWidget* table_ = nullptr;
    QLabel* page_label_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
};

} // namespace brevlon
