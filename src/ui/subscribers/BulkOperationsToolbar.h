/*
 * Declares a toolbar widget that holds subscriber ids with the mode they were selected by, and
 * announces the user's choices through signals. The owner sets the selection and carries out what
 * the signals ask for.
 */
#pragma once

#include "ui/subscribers/BulkOperationRequest.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QAction;

namespace brevlon {

// Keeps a selection of subscriber ids and turns the user's choice of a bulk
// action into a BulkOperationRequest. It runs nothing itself.
class BulkOperationsToolbar : public QWidget {
    Q_OBJECT

  public:
    explicit BulkOperationsToolbar(QWidget* parent = nullptr);

    // The mode only describes how the ids were chosen and is not checked against them, so ids may
    // be present with the default NONE.
    void set_selection(const QList<qint64>& ids, SelectionMode mode = SelectionMode::NONE);
    void clear_selection();
    void add_to_selection(qint64 id);
    void remove_from_selection(qint64 id);
    QList<qint64> selected_ids() const { return selected_; }
    int selection_count() const { return static_cast<int>(selected_.size()); }
    SelectionMode selection_mode() const { return mode_; }
    bool has_selection() const { return !selected_.isEmpty(); }

    // The widgets and actions returned here belong to the toolbar's object tree, so callers must
    // not delete them.
    QComboBox* select_box() const { return select_box_; }
    QLabel* count_label() const { return count_label_; }
    QPushButton* tags_button() const { return tags_button_; }
    QAction* add_tags_action() const { return add_tags_action_; }
    QAction* remove_tags_action() const { return remove_tags_action_; }
    QPushButton* unsubscribe_button() const { return unsubscribe_button_; }
    QPushButton* delete_button() const { return delete_button_; }
    QPushButton* export_button() const { return export_button_; }

  signals:
    void bulk_operation_requested(const brevlon::BulkOperationRequest& request);
    // These three signals leave the selection unchanged. The receiver works out the ids and hands
    // them back through set_selection() or clear_selection().
    void select_all_page_requested();
    void select_all_filtered_requested();
    void clear_selection_requested();
    // Export of the selection, the filter's matches or everyone.
    void export_requested();

  private:
    void on_select_chosen(int index);
    void request(BulkOperationType operation);
    void update_state();

    // Kept in the order the ids were given or added, which is also their order in a request.
    QList<qint64> selected_;
    SelectionMode mode_ = SelectionMode::NONE;
    QComboBox* select_box_ = nullptr;
    QLabel* count_label_ = nullptr;
    QPushButton* tags_button_ = nullptr;
    QAction* add_tags_action_ = nullptr;
    QAction* remove_tags_action_ = nullptr;
    QPushButton* unsubscribe_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* export_button_ = nullptr;
};

} // namespace brevlon
