#pragma once

#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace brevlon {

class CampaignScheduler;
class Session;

// The pending schedules, with cancellation.
class ScheduleManagerDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    static constexpr int SCHEDULE_ID_ROLE = Qt::UserRole + 1;

    ScheduleManagerDialog(CampaignScheduler& scheduler, Session& session, QWidget* parent = nullptr);

    void refresh();
    QTableWidget* table() const { return table_; }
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
    QTableWidget* table_;
    QPushButton* cancel_button_;
};

} // namespace brevlon
