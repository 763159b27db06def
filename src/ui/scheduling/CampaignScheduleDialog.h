/*
 * Declares a dialog whose input widgets feed one summary label and, on Schedule, one scheduler
 * call. Callers may pass a recipient count to raise the limit warning, and learn of success
 * through the signal or the dialog result. The accessors hand out child widgets that live only as
 * long as the dialog.
 */
#pragma once

#include "models/Campaign.h"
#include "models/ScheduledCampaign.h"
#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace brevlon {

class CampaignScheduler;
class RecurrenceWidgetGroup;
class ScheduleDateTimeWidget;

// Picks a send moment, zone and recurrence for one campaign and hands them to
// the scheduler.
class CampaignScheduleDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    CampaignScheduleDialog(const Campaign& campaign, CampaignScheduler& scheduler, QWidget* parent = nullptr);

    ScheduleDateTimeWidget* picker() const { return picker_; }
    RecurrenceWidgetGroup* recurrence() const { return recurrence_; }
    QPushButton* schedule_button() const { return schedule_button_; }
    QString summary_text() const;
    // Warns when the recipients are more than one day's sends.
    void set_recipient_count(qint64 recipients, int daily_limit);
    QLabel* limit_warning() const { return limit_warning_; }

    QString geometry_id() const override { return QStringLiteral("campaign_schedule"); }
    QString _get_help_context_id() const override { return QStringLiteral("scheduling"); }

  signals:
    // Emitted only after the scheduler has returned the row, and before the dialog accepts.
    void scheduled(const brevlon::ScheduledCampaign& schedule);

  private:
    void update_summary();
    void on_schedule();

    // A copy, so later changes to the caller's campaign don't show here.
    Campaign campaign_;
    // Held by reference: the scheduler must outlive the dialog, whose picker also reads its clock.
    CampaignScheduler& scheduler_;
    ScheduleDateTimeWidget* picker_;
    RecurrenceWidgetGroup* recurrence_;
    QLabel* summary_;
    QLabel* limit_warning_;
    QPushButton* schedule_button_;
};

} // namespace brevlon
