/*
 * Lists the overdue schedules as rows in a scroll area and gathers one decision from each. The
 * quick buttons only change the choices in the rows; nothing leaves the dialog until Apply
 * Decisions, which reads every row, emits the decisions together and accepts. This code neither
 * sends nor cancels anything itself: that is left to whoever listens to decisions_made. The
 * entries are needed only during construction, because each row keeps its own copy.
 */
#include "ui/scheduling/OverdueCampaignsDialog.h"

#include "ui/common/StatusIcon.h"
#include "ui/scheduling/OverdueCampaignRow.h"
#include "ui/theme/ThemeManager.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace brevlon {

namespace {

// Builds a coloured button with a second background for hovering. Without bold, the third marker
// is filled with nothing and the rest of the rule stands.
QPushButton* quick(const QString& text, const char* colour, const char* hover, bool bold, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 12px; "
                                         "border-radius: 4px; %3 } QPushButton:hover { background: %2; }")
                              .arg(QString::fromLatin1(colour), QString::fromLatin1(hover),
                                   bold ? QStringLiteral("font-weight: bold;") : QString()));
    return button;
}

} // namespace

// The caller supplies the current time, and all rows measure their delay against that one moment,
// so equal schedules show equal delays.
OverdueCampaignsDialog::OverdueCampaignsDialog(const std::vector<OverdueEntry>& entries, const QDateTime& now,
                                               QWidget* parent)
    : WithContextHelp<WithGeometryPersistence<QDialog>>(parent) {
    setWindowTitle(QStringLiteral("Overdue Scheduled Campaigns"));
    setModal(true);
    setMinimumSize(scaled(700), scaled(400));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaled(20), scaled(20), scaled(20), scaled(20));
    layout->setSpacing(scaled(16));

    auto* header = new QLabel(QStringLiteral("<h2>Overdue Scheduled Campaigns</h2><p>The following campaigns were "
                                             "scheduled to be sent while the application was not running. Please "
                                             "choose how to handle each one:</p>"),
                              this);
    header->setWordWrap(true);
    header->setStyleSheet(QString());
    layout->addWidget(header);

    auto* warning = new QFrame(this);
    // The style rule selects by this name, so the border and padding apply to the frame and not to
    // the icon and text inside it.
    warning->setObjectName(QStringLiteral("overdueWarning"));
    warning->setStyleSheet(QStringLiteral("#overdueWarning { background: #fff3cd; border: 1px solid #ffc107; "
                                          "border-radius: 6px; padding: 12px; }"));
    auto* warning_layout = new QHBoxLayout(warning);
    auto* icon = StatusIcon::label(StatusIcon::Kind::WARNING, scaled(24), warning);
    warning_layout->addWidget(icon);
    auto* warning_text = new QLabel(QStringLiteral("<b>Important:</b> Circumstances may have changed since these "
                                                   "campaigns were scheduled. Review each campaign before deciding "
                                                   "to send."),
                                    warning);
    warning_text->setWordWrap(true);
    warning_text->setStyleSheet(QStringLiteral("color: #856404;"));
    warning_layout->addWidget(warning_text, 1);
    layout->addWidget(warning);

    auto* scroll = new QScrollArea(this);
    // The list follows the width of the viewport. With the horizontal bar switched off, this is
    // what lets long subjects wrap instead of needing sideways scrolling.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("overdueList"));
    inner->setStyleSheet(QStringLiteral("#overdueList { background: #f5f5f5; }"));
    auto* rows_layout = new QVBoxLayout(inner);
    rows_layout->setContentsMargins(scaled(4), scaled(4), scaled(4), scaled(4));
    rows_layout->setSpacing(scaled(8));
    // Rows are kept in the order of the entries, and apply() later emits the decisions in that
    // same order. The widget tree owns the rows; rows_ only points to them.
    for (const OverdueEntry& entry : entries) {
        auto* row = new OverdueCampaignRow(entry, now, inner);
        rows_.push_back(row);
        rows_layout->addWidget(row);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows_layout->addStretch();
    // Qt wants the layout in place before the widget is handed over; from here on the scroll area
    // owns it.
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    auto* quick_line = new QHBoxLayout();
    auto* quick_label = new QLabel(QStringLiteral("Quick Actions:"), this);
    quick_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    quick_line->addWidget(quick_label);
    send_all_ = quick(QStringLiteral("Send All Now"), "#27ae60", "#2ecc71", true, this);
    cancel_all_ = quick(QStringLiteral("Cancel All"), "#e74c3c", "#c0392b", true, this);
    later_all_ = quick(QStringLiteral("Decide All Later"), "#7f8c8d", "#95a5a6", false, this);
    quick_line->addWidget(send_all_);
    quick_line->addWidget(cancel_all_);
    quick_line->addWidget(later_all_);
    quick_line->addStretch();
    layout->addLayout(quick_line);

    auto* apply_line = new QHBoxLayout();
    apply_line->addStretch();
    apply_button_ = new QPushButton(QStringLiteral("Apply Decisions"), this);
    apply_button_->setStyleSheet(QStringLiteral("QPushButton { background: #3498db; color: white; font-weight: bold; "
                                                "padding: 10px 24px; } QPushButton:hover { background: #2980b9; }"));
    apply_line->addWidget(apply_button_);
    layout->addLayout(apply_line);

    // Each quick button passes its action to set_all(), which touches the radio buttons only, so
    // the user can still change single rows before applying.
    connect(send_all_, &QPushButton::clicked, this, [this] { set_all(OverdueAction::SEND_NOW); });
    connect(cancel_all_, &QPushButton::clicked, this, [this] { set_all(OverdueAction::CANCEL); });
    connect(later_all_, &QPushButton::clicked, this, [this] { set_all(OverdueAction::SKIP); });
    connect(apply_button_, &QPushButton::clicked, this, &OverdueCampaignsDialog::apply);
    // Both calls run in this constructor's body, where virtual calls already resolve to the
    // overrides of this class.
    _init_help_button();
    _restore_geometry();
}

// Matches an action to its button the way a row's choice() does: SKIP leaves the switch and gets
// the Decide All Later button.
QPushButton* OverdueCampaignsDialog::quick_button(OverdueAction action) const {
    switch (action) {
    case OverdueAction::SEND_NOW:
        return send_all_;
    case OverdueAction::CANCEL:
        return cancel_all_;
    case OverdueAction::SKIP:
        break;
    }
    return later_all_;
}

// Overwrites choices already made row by row. For example, after Cancel All one row can be set
// back to Send Now, but pressing Cancel All again cancels that one too.
void OverdueCampaignsDialog::set_all(OverdueAction action) {
    for (OverdueCampaignRow* row : rows_)
        row->set_action(action);
}

// Every row contributes a decision, including those left at SKIP, so the receiver gets as many
// decisions as there were entries; with no entries it gets an empty list.
void OverdueCampaignsDialog::apply() {
    std::vector<OverdueCampaignDecision> decisions;
    for (const OverdueCampaignRow* row : rows_)
        decisions.push_back(row->get_decision());
    // Emitted before accept(), so directly connected slots have run by the time the dialog closes.
    emit decisions_made(decisions);
    accept();
}

} // namespace brevlon
