#pragma once

#include "services/scheduler/OverdueCampaignDecision.h"
#include "services/scheduler/OverdueEntry.h"

#include <QFrame>

class QRadioButton;

namespace brevlon {

// One missed schedule with the user's choice for it.
class OverdueCampaignRow : public QFrame {
    Q_OBJECT

  public:
    OverdueCampaignRow(const OverdueEntry& entry, const QDateTime& now, QWidget* parent = nullptr);

    OverdueCampaignDecision get_decision() const;
    void set_action(OverdueAction action);
    QRadioButton* choice(OverdueAction action) const;
    QString overdue_label_text() const { return overdue_text_; }

    // "Overdue by" text: "59 seconds", "1 minute", "2 hours", "3 days".
    static QString elapsed_text(qint64 seconds);

  private:
    OverdueEntry entry_;
    QString overdue_text_;
    QRadioButton* send_now_;
    QRadioButton* cancel_;
    QRadioButton* later_;
};

} // namespace brevlon
