#pragma once

#include "ui/campaigns/CampaignData.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace brevlon {

class CampaignRepository;
class CampaignTableModel;
class Session;

// The campaigns page: all campaigns with a status filter, a search field, a
// line of counts per status and the campaign actions. Creating, editing and
// sending are asked of the main window through signals; duplicating,
// resetting and deleting happen here, each committed at once.
//
// Split by concern: CampaignListView.cpp (layout, loading, selection),
// CampaignListActions.cpp (context menu and the actions done here).
class CampaignListView : public QWidget {
    Q_OBJECT

  public:
    // Scheduling is not offered by this version: its button and menu entries
    // exist but stay disabled.
    static constexpr bool SCHEDULING_AVAILABLE = true;

    explicit CampaignListView(Session& session, QWidget* parent = nullptr);
    ~CampaignListView() override;

    // Reloads rows and counts; clears the selection.
    void refresh();
    std::optional<qint64> get_selected_campaign_id() const;
    std::optional<CampaignData> get_selected_campaign() const;

    // The menu for one campaign (the caller owns it and shows it).
    QMenu* build_context_menu(const CampaignData& campaign, QWidget* parent);
    void duplicate_campaign(qint64 id);
    void reset_to_draft(qint64 id);
    // Asks first; emits delete_requested after the deletion was committed.
    void delete_campaign(qint64 id);

    CampaignTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QComboBox* status_filter() const { return status_filter_; }
    QLineEdit* search_field() const { return search_field_; }
    QLabel* counts_label() const { return counts_label_; }
    QLabel* empty_label() const { return empty_label_; }
    QPushButton* edit_button() const { return edit_button_; }
    QPushButton* schedule_button() const { return schedule_button_; }
    QPushButton* schedules_button() const { return schedules_button_; }
    QPushButton* send_button() const { return send_button_; }
    QPushButton* delete_button() const { return delete_button_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }

  signals:
    void campaign_selected(qint64 id);
    void create_requested();
    void edit_requested(qint64 id);
    void send_requested(qint64 id);
    void schedule_requested(qint64 id);
    void cancel_schedule_requested(qint64 id);
    void manage_schedules_requested();
    void delete_requested(qint64 id);
    // The analytics report of a sent campaign.
    void report_requested(qint64 id);
    // Declared for listeners; duplication is done by the view itself.
    void duplicate_requested(qint64 id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // CampaignListView.cpp
    QWidget* build_header();
    QWidget* build_filter_line();
    QWidget* build_counts_line();
    void build_table();
    QList<CampaignData> load_rows();
    void update_counts();
    void update_empty_state();
    void on_selection_changed();
    void set_buttons_for(const std::optional<CampaignData>& campaign);

    // CampaignListActions.cpp
    void show_context_menu(const QPoint& position);
    void request_edit();
    void request_send();
    void request_delete();
    void report_failure(const QString& what, const std::exception& error);

    Session& session_;
    std::unique_ptr<CampaignRepository> campaigns_;
    CampaignTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QComboBox* status_filter_ = nullptr;
    QLineEdit* search_field_ = nullptr;
    QLabel* counts_label_ = nullptr;
    QLabel* empty_label_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    QPushButton* schedule_button_ = nullptr;
    QPushButton* schedules_button_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* new_button_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
};

} // namespace brevlon
