/*
 * Declares the dialog that turns a list of overdue entries into a list of decisions. The result
 * leaves through the signal, not through a getter, so connect to it before showing the dialog.
 */
#pragma once

#include "services/scheduler/OverdueCampaignDecision.h"
#include "services/scheduler/OverdueEntry.h"
#include "ui/common/WithContextHelp.h"
#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>

#include <vector>

class QPushButton;

namespace brevlon {

class OverdueCampaignRow;

// Asks what to do with each schedule missed while the application was closed.
// Closing it without "Apply Decisions" decides nothing.
class OverdueCampaignsDialog : public WithContextHelp<WithGeometryPersistence<QDialog>> {
    Q_OBJECT

  public:
    OverdueCampaignsDialog(const std::vector<OverdueEntry>& entries, const QDateTime& now, QWidget* parent = nullptr);

    // The pointers are valid only while the dialog lives, since its widget tree owns the rows.
    const std::vector<OverdueCampaignRow*>& rows() const { return rows_; }
    QPushButton* apply_button() const { return apply_button_; }
    QPushButton* quick_button(OverdueAction action) const;

    QString geometry_id() const override { return QStringLiteral("overdue_campaigns"); }
    QString _get_help_context_id() const override { return QStringLiteral("scheduling"); }

  signals:
    // Sent only by Apply Decisions, with one decision per row in row order; rows put off come as
    // SKIP and are not left out.
    void decisions_made(const std::vector<brevlon::OverdueCampaignDecision>& decisions);

  private:
    void set_all(OverdueAction action);
    void apply();

    std::vector<OverdueCampaignRow*> rows_;
    QPushButton* send_all_;
    QPushButton* cancel_all_;
    QPushButton* later_all_;
    QPushButton* apply_button_;
};

} // namespace brevlon
