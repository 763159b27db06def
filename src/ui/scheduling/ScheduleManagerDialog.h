#pragma once

#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"
#include "ui/scheduling/ScheduleTableModel.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QTableView;

namespace brevlon {

class CampaignScheduler;
class Session;

// The pending schedules, with cancellation.
class ScheduleManagerDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    static constexpr int SCHEDULE_ID_ROLE = ScheduleTableModel::SCHEDULE_ID_ROLE;

    ScheduleManagerDialog(CampaignScheduler& scheduler, Session& session, QWidget* parent = nullptr);

    // One statement and one model reset, however many rows.
    void refresh();
    QTableView* table() const { return table_; }
    ScheduleTableModel* model() const { return model_; }
    // The schedule id of the selected row, if a row is selected.
    std::optional<qint64> selected_schedule_id() const;
    QPushButton* cancel_button() const { return cancel_button_; }

    QString geometry_id() const override { return QStringLiteral("schedule_manager"); }
    QString _get_help_context_id() const override { return QStringLiteral("scheduling"); }

  signals:
    // A schedule was cancelled here; the campaign list may need a refresh.
    void schedule_cancelled(qint64 schedule_id);

  private:
    void cancel_selected();

    CampaignScheduler& scheduler_;
    Session& session_;
    ScheduleTableModel* model_;
    QTableView* table_;
    QPushButton* cancel_button_;
};

} // namespace brevlon
