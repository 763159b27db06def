#pragma once

#include "ui/subscribers/FilterCriteria.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace brevlon {

// A filter bar for subscriber lists: search text (reported after a typing
// pause), consent status and one tag, with a line showing what is active.
// It only reports criteria; the list that places it runs the queries.
class SubscriberFilterWidget : public QWidget {
    Q_OBJECT

  public:
    static constexpr int DEBOUNCE_MS = 300;

    explicit SubscriberFilterWidget(QWidget* parent = nullptr, int debounce_ms = DEBOUNCE_MS);

    FilterCriteria criteria() const { return criteria_; }
    QString get_search_text() const { return criteria_.search_text; }
    ConsentStatus get_consent_status() const { return criteria_.consent_status; }
    QStringList get_tags() const { return criteria_.tags; }

    // Refills the tag choice ("All Tags" first, then sorted); reports nothing.
    void set_available_tags(const QStringList& tags);
    void set_search_text(const QString& text);
    void set_consent_status(ConsentStatus status);
    void clear_filters();

    QLineEdit* search_input() const { return search_input_; }
    QComboBox* status_box() const { return status_box_; }
    QComboBox* tag_box() const { return tag_box_; }
    QPushButton* clear_button() const { return clear_button_; }
    QWidget* indicator_panel() const { return indicator_panel_; }
    QLabel* indicator_text() const { return indicator_text_; }

  signals:
    void filter_changed(const brevlon::FilterCriteria& criteria);
    void filters_cleared();

  private:
    void on_search_edited(const QString& text);
    void on_status_chosen(int index);
    void on_tag_chosen(int index);
    void update_indicators();

    FilterCriteria criteria_;
    QTimer* typing_timer_ = nullptr;
    QLineEdit* search_input_ = nullptr;
    QComboBox* status_box_ = nullptr;
    QComboBox* tag_box_ = nullptr;
    QPushButton* clear_button_ = nullptr;
    QWidget* indicator_panel_ = nullptr;
    QLabel* indicator_text_ = nullptr;
};

} // namespace brevlon
