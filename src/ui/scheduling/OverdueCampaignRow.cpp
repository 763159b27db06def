/*
 * Draws one overdue schedule as a card with its name, subject, planned time and delay, and lets
 * the user pick one of three actions. The radio buttons are the only record of the choice:
 * set_action() checks one through choice(), and get_decision() reads them back and adds the ids of
 * the entry.
 */
#include "ui/scheduling/OverdueCampaignRow.h"

#include "ui/theme/ThemeManager.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

namespace {

// Adds an "s" unless the count is exactly 1: "1 hour", "2 hours".
QString count_of(qint64 n, const char* unit) {
    return QStringLiteral("%1 %2%3").arg(n).arg(QString::fromLatin1(unit), n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Uses the largest unit that gives at least 1 and drops the remainder: 3599 seconds read "59
// minutes", 7199 read "1 hour" and 90000 read "1 day".
QString OverdueCampaignRow::elapsed_text(qint64 seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 seconds").arg(seconds);
    if (seconds < 3600)
        return count_of(seconds / 60, "minute");
    if (seconds < 86400)
        return count_of(seconds / 3600, "hour");
    return count_of(seconds / 86400, "day");
}

OverdueCampaignRow::OverdueCampaignRow(const OverdueEntry& entry, const QDateTime& now, QWidget* parent)
    : QFrame(parent), entry_(entry) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    // The name must match the #overdueRow selectors below, which keep the frame's border and
    // background off the child widgets.
    setObjectName(QStringLiteral("overdueRow"));
    // A white card in either theme, so its texts bring their own dark colour.
    setStyleSheet(QStringLiteral("#overdueRow { background: #fff; border: 1px solid #ddd; border-radius: 6px; "
                                 "padding: 8px; margin: 4px 0; } "
                                 "#overdueRow QLabel, #overdueRow QRadioButton { color: #2c3e50; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(12), scaled(12), scaled(12), scaled(12));
    layout->setSpacing(scaled(8));

    auto* first = new QHBoxLayout();
    first->setSpacing(scaled(16));
    auto* name = new QLabel(entry.campaign_name, this);
    name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px; color: #2c3e50;").arg(scaled(14)));
    first->addWidget(name);
    first->addStretch();
    // The time is printed as the entry holds it, with no zone conversion here.
    auto* when = new QLabel(
        QStringLiteral("Scheduled: ") + entry.scheduled_time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), this);
    when->setStyleSheet(QStringLiteral("color: #7f8c8d;"));
    first->addWidget(when);
    // A schedule later than now would give a negative span, so it is raised to 0.
    overdue_text_ = QStringLiteral("Overdue by ") + elapsed_text(std::max<qint64>(0, entry.scheduled_time.secsTo(now)));
    auto* overdue = new QLabel(overdue_text_, this);
    overdue->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    first->addWidget(overdue);
    layout->addLayout(first);

    auto* subject = new QLabel(QStringLiteral("Subject: ") + entry.subject, this);
    subject->setWordWrap(true);
    subject->setStyleSheet(QStringLiteral("color: #555; font-style: italic;"));
    layout->addWidget(subject);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(scaled(20));
    auto* action_label = new QLabel(QStringLiteral("Action:"), this);
    action_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    actions->addWidget(action_label);
    send_now_ = new QRadioButton(QStringLiteral("Send Now"), this);
    send_now_->setStyleSheet(QStringLiteral("color: #27ae60; font-weight: bold;"));
    cancel_ = new QRadioButton(QStringLiteral("Cancel Schedule"), this);
    cancel_->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    later_ = new QRadioButton(QStringLiteral("Decide Later"), this);
    later_->setStyleSheet(QStringLiteral("color: #7f8c8d;"));
    // A row the user never touches therefore yields SKIP.
    later_->setChecked(true);
    // The group is exclusive by default, so checking one button clears the other two; set_action()
    // and get_decision() depend on that.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* button : {send_now_, cancel_, later_}) {
        group->addButton(button);
        actions->addWidget(button);
    }
    actions->addStretch();
    layout->addLayout(actions);
}

// SKIP leaves the switch and shares the final return, so the result is never null.
QRadioButton* OverdueCampaignRow::choice(OverdueAction action) const {
    switch (action) {
    case OverdueAction::SEND_NOW:
        return send_now_;
    case OverdueAction::CANCEL:
        return cancel_;
    case OverdueAction::SKIP:
        break;
    }
    return later_;
}

void OverdueCampaignRow::set_action(OverdueAction action) {
    choice(action)->setChecked(true);
}

// Anything other than a checked Send Now or Cancel counts as SKIP. Both ids travel along so that
// the receiver can find the schedule and its campaign.
OverdueCampaignDecision OverdueCampaignRow::get_decision() const {
    OverdueCampaignDecision decision;
    decision.scheduled_campaign_id = entry_.schedule_id;
    decision.campaign_id = entry_.campaign_id;
    decision.action = send_now_->isChecked() ? OverdueAction::SEND_NOW
                      : cancel_->isChecked() ? OverdueAction::CANCEL
                                             : OverdueAction::SKIP;
    return decision;
}

} // namespace brevlon
