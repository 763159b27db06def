/*
 * Shows the stored segments as a list with their subscriber counts and turns clicks into requests.
 * refresh() fills the rows from SegmentService with the cached counts, then starts one background
 * count for all ids, and show_counts() writes the results into the matching rows. Each row carries
 * its segment id and its text without the count, which the later steps read back. Creating,
 * editing, duplicating and deleting are only signalled; a listener has to carry them out, and must
 * call refresh() for the list to show the change.
 */
#include "ui/segmentation/SegmentListView.h"

#include "services/segmentation/SegmentCounter.h"
#include "services/segmentation/SegmentService.h"
#include "ui/common/StatusIcon.h"
#include "ui/theme/ColouredButton.h"
#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.segmentation.segment_list_view"));

namespace {

// Roles from Qt::UserRole upward are free for an application's own data, so these do not clash
// with the text Qt draws.
constexpr int ID_ROLE = Qt::UserRole;
constexpr int TEXT_ROLE = Qt::UserRole + 1; // the segment's text before its member count

// Gives the two create buttons, in the header and in the empty state, the same colours.
QPushButton* green_button(const QString& text, QWidget* parent) {
    return coloured_button(text, "#27ae60", "#2ecc71", parent);
}

// Used for cached and fresh counts alike, so a row's wording does not change when the worker
// reports.
QString members_text(qint64 count) {
    return QStringLiteral("%1 subscriber(s)").arg(count);
}

} // namespace

SegmentListView::SegmentListView(Session& session, QWidget* parent)
    : QWidget(parent), segments_(std::make_unique<SegmentService>(session)) {
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Segments"), this);
    set_scaled_style(title, [] { return QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(24)); });
    new_button_ = green_button(QStringLiteral("+ New Segment"), this);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(new_button_);
    layout->addLayout(header);

    auto* description = new QLabel(QStringLiteral("Segments let you group subscribers based on criteria like email "
                                                  "domain, consent status, or custom fields. Use segments to send "
                                                  "targeted campaigns."),
                                   this);
    description->setObjectName(QStringLiteral("segment_page_description"));
    description->setWordWrap(true);
    // The grey that keeps 4.5:1 against the page in the current theme.
    const auto tone_description = [description] {
        description->setStyleSheet(QStringLiteral("color: %1;").arg(text_tone_colour(TextTone::MUTED).name()));
    };
    tone_description();
    // The label is the context object, so the connection ends with it and the lambda cannot run on
    // a deleted label.
    connect(&get_theme_manager(), &ThemeManager::theme_changed, description, tone_description);
    layout->addWidget(description);

    list_ = new QListWidget(this);
    list_->setSpacing(4);
    list_->setAlternatingRowColors(true);
    // Without this policy the list would not emit customContextMenuRequested, and show_menu()
    // would never run.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list_, 1);
    // The list and the empty state share this place in the layout; refresh() shows one and hides
    // the other.
    empty_state_ = build_empty_state();
    layout->addWidget(empty_state_, 1);

    auto* actions = new QHBoxLayout();
    edit_button_ = coloured_button(QStringLiteral("Edit"), "#3498db", "#2980b9", this);
    duplicate_button_ = coloured_button(QStringLiteral("Duplicate"), "#3498db", "#2980b9", this);
    delete_button_ = coloured_button(QStringLiteral("Delete"), "#e74c3c", "#c0392b", this);
    actions->addWidget(edit_button_);
    actions->addWidget(duplicate_button_);
    actions->addWidget(delete_button_);
    actions->addStretch();
    layout->addLayout(actions);

    connect(new_button_, &QPushButton::clicked, this, &SegmentListView::create_requested);
    connect(edit_button_, &QPushButton::clicked, this, &SegmentListView::request_edit);
    connect(duplicate_button_, &QPushButton::clicked, this, &SegmentListView::request_duplicate);
    connect(delete_button_, &QPushButton::clicked, this, &SegmentListView::request_delete);
    connect(list_, &QListWidget::itemSelectionChanged, this, &SegmentListView::update_buttons);
    connect(list_, &QListWidget::itemDoubleClicked, this, &SegmentListView::request_edit);
    connect(list_, &QListWidget::customContextMenuRequested, this, &SegmentListView::show_menu);
    // One watcher serves the view for its whole life, and refresh() points it at the newest count.
    // It is connected before the first refresh() below, so that count is reported too.
    connect(&counts_, &QFutureWatcher<QList<SegmentCount>>::finished, this, &SegmentListView::show_counts);
    refresh();
}

// The wait covers running_ and not just counts_, because the watcher knows only the newest count
// while an earlier one may still be at work.
SegmentListView::~SegmentListView() {
    // The counts touch nothing of the view, but must not outlive the database they read.
    // The counter owns its session and touches nothing of the view; waiting
    // keeps its thread from outliving the application's database.
    for (QFuture<QList<SegmentCount>>& count : running_)
        count.waitForFinished();
}

QFrame* SegmentListView::build_empty_state() {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("segment_empty_state"));
    auto* layout = new QVBoxLayout(frame);
    // The margins are set inside the style callback, so they are worked out again together with
    // the style whenever it runs.
    set_scaled_style(frame, [layout] {
        layout->setContentsMargins(scaled(40), scaled(40), scaled(40), scaled(40));
        // A light card on the dark window glared; the dark theme gets a dark one.
        const bool dark = application_is_dark();
        // The selector names this one frame. QLabel is itself a QFrame, so a plain QFrame rule
        // would also draw the dashed border around the labels inside.
        return QStringLiteral("QFrame#segment_empty_state { background-color: %2; border: 2px dashed %3; "
                              "border-radius: %1px; }")
            .arg(scaled(8))
            .arg(dark ? QStringLiteral("#2b2b2b") : QStringLiteral("#f8f9fa"),
                 dark ? QStringLiteral("#555555") : QStringLiteral("#dee2e6"));
    });
    auto* icon = StatusIcon::label(StatusIcon::Kind::CHART, 48, frame);
    icon->setMinimumWidth(scaled(48));
    // Lifts the upper limit on the label's width, so it can stretch across the card and the icon
    // is centred within it.
    icon->setMaximumWidth(QWIDGETSIZE_MAX);
    auto* title = new QLabel(QStringLiteral("No Segments Yet"), frame);
    set_scaled_style(title, [] {
        return QStringLiteral("font-size: %1px; font-weight: bold; color: %2;")
            .arg(scaled(18))
            .arg(application_is_dark() ? QStringLiteral("#e0e0e0") : QStringLiteral("#495057"));
    });
    auto* text = new QLabel(QStringLiteral("Create segments to group your subscribers.\nFor example: 'Gmail Users', "
                                           "'Recent Subscribers', or 'Engaged Members'"),
                            frame);
    set_scaled_style(text, [] { return tone_style(TextTone::MUTED); });
    auto* create = green_button(QStringLiteral("Create Your First Segment"), frame);
    for (QLabel* label : {icon, title, text}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addWidget(create, 0, Qt::AlignCenter);
    connect(create, &QPushButton::clicked, this, &SegmentListView::create_requested);
    // Starts hidden; refresh() shows it when there are no segments.
    frame->hide();
    return frame;
}

// Puts the member text last, so that an empty one gives a prefix to which a count can be added
// later. A segment "News" with two rules and no description gives "News", then "2 rule(s) • " on
// the next line, and "7 subscriber(s)" can follow directly.
QString SegmentListView::item_text(const Segment& segment, const QString& members) const {
    QString text = segment.name();
    if (!segment.description().isEmpty())
        text += QStringLiteral("\n  ") + segment.description().left(50) + QStringLiteral("...");
    return text + QStringLiteral("\n  %1 rule(s) • ").arg(segment.rules().size()) + members;
}

// Rebuilds the whole list. Clearing it drops the selection and nothing is selected again, so the
// action buttons end up disabled until the user picks a row.
void SegmentListView::refresh() {
    list_->clear();
    std::vector<Segment> all;
    try {
        all = segments_->list_all();
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load segments: %1").arg(QString::fromUtf8(e.what())));
    }
    QList<qint64> ids;
    for (const Segment& segment : all) {
        // The cached count shows at once; the worker brings the fresh one.
        const QString members = segment.subscriber_count() ? members_text(*segment.subscriber_count())
                                                           : QStringLiteral("counting subscribers...");
        // Passing the list as parent appends the item and makes the list its owner, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(item_text(segment, members), list_);
        item->setData(ID_ROLE, *segment.id());
        // Kept without a count, so that show_counts() replaces the old number instead of adding a
        // second one after it.
        item->setData(TEXT_ROLE, item_text(segment, QString()));
        ids << *segment.id();
    }
    list_->setVisible(!all.empty());
    empty_state_->setVisible(all.empty());
    update_buttons();
    logger.debug(QStringLiteral("Refreshed segment list: %1 segments").arg(all.size()));
    // With no segments no new count starts. An earlier one may still report, but it then finds no
    // rows to change.
    if (!ids.isEmpty()) {
        // A count still running for the list just cleared goes on, but its result is dropped.
        running_.removeIf([](const QFuture<QList<SegmentCount>>& count) { return count.isFinished(); });
        // The worker gets only a copy of the ids, so it does not depend on the rows or on the
        // segments read above. The future is also kept in running_ for the destructor to wait on.
        running_ << QtConcurrent::run([ids] { return SegmentCounter::count_all(ids); });
        // From here on the watcher reports this count alone, which is how the result of an earlier
        // one is dropped.
        counts_.setFuture(running_.last());
    }
}

// Speaks for the newest count only; an older, dropped one may still be running when this is false.
bool SegmentListView::counting() const {
    return counts_.isRunning();
}

// Rows are matched by segment id and not by position, so the order of the results does not matter.
// A row whose id is not among them keeps its text.
void SegmentListView::show_counts() {
    const QList<SegmentCount> counts = counts_.future().result();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        for (const SegmentCount& count : counts)
            if (count.segment_id == item->data(ID_ROLE).toLongLong())
                item->setText(item->data(TEXT_ROLE).toString() + members_text(count.count.value_or(0)));
    }
}

// Empty when no row is selected. Buttons, double click and context menu all act through this id,
// so they share one idea of the chosen segment.
std::optional<qint64> SegmentListView::selected_segment_id() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first()->data(ID_ROLE).toLongLong();
}

// Called on each selection change, and by refresh() so the buttons also fit a list that was just
// rebuilt.
void SegmentListView::update_buttons() {
    const bool chosen = selected_segment_id().has_value();
    edit_button_->setEnabled(chosen);
    duplicate_button_->setEnabled(chosen);
    delete_button_->setEnabled(chosen);
}

// Does nothing without a selection, which makes it fit to call from the button, the double click
// and the menu alike.
void SegmentListView::request_edit() {
    if (const std::optional<qint64> id = selected_segment_id())
        emit edit_requested(*id);
}

void SegmentListView::request_duplicate() {
    if (const std::optional<qint64> id = selected_segment_id())
        emit duplicate_requested(*id);
}

// Checks and confirms, then leaves the deletion to whoever handles delete_requested. The segment
// and the campaigns using it are read afresh, since both may have changed after the list was
// filled.
void SegmentListView::request_delete() {
    const std::optional<qint64> id = selected_segment_id();
    if (!id)
        return;
    std::optional<Segment> segment;
    std::vector<SegmentCampaignUse> uses;
    try {
        segment = segments_->get(*id);
        if (segment)
            uses = segments_->campaigns_using(*id);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to read segment %1: %2").arg(*id).arg(QString::fromUtf8(e.what())));
        return;
    }
    if (!segment)
        return;
    // names takes every campaign that uses the segment, busy only those that block the deletion.
    // If 'A' is busy and 'B' is not, names holds both and busy only 'A', which is enough to stop
    // here.
    QStringList names;
    QStringList busy;
    for (const SegmentCampaignUse& use : uses) {
        names << QStringLiteral("'%1'").arg(use.name);
        if (use.busy)
            busy << QStringLiteral("'%1' (%2)").arg(use.name, use.status);
    }
    if (!busy.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Segment In Use"),
                             QStringLiteral("The segment '%1' cannot be deleted while these campaigns are scheduled "
                                            "or sending to it: %2.")
                                 .arg(segment->name(), busy.join(QStringLiteral(", "))));
        return;
    }
    QString question = QStringLiteral("Are you sure you want to delete the segment '%1'?").arg(segment->name());
    // Busy campaigns have already ended the method above, so the ones named here are all idle. The
    // user must learn of them before agreeing, because the deletion changes who they reach.
    if (!names.isEmpty())
        question += QStringLiteral("\n\nThese campaigns use it and would then go to all subscribers: %1")
                        .arg(names.join(QStringLiteral(", ")));
    question += QStringLiteral("\n\nThis action cannot be undone.");
    // No is the default button, so pressing Enter by reflex deletes nothing.
    if (QMessageBox::question(this, QStringLiteral("Delete Segment"), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes)
        emit delete_requested(*id);
}

// The position is relative to the list's viewport. itemAt() expects it that way, and the menu
// needs it mapped from the viewport to the screen. A click beside the rows opens no menu.
void SegmentListView::show_menu(const QPoint& position) {
    QListWidgetItem* item = list_->itemAt(position);
    if (!item)
        return;
    // The menu actions work on the selection and not on the clicked row. Without this step, Delete
    // could ask about a different segment from the one under the pointer.
    if (!item->isSelected()) {
        list_->clearSelection();
        item->setSelected(true);
    }
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Edit")), &QAction::triggered, this, &SegmentListView::request_edit);
    connect(menu.addAction(QStringLiteral("Duplicate")), &QAction::triggered, this,
            &SegmentListView::request_duplicate);
    connect(menu.addAction(QStringLiteral("Delete")), &QAction::triggered, this, &SegmentListView::request_delete);
    // exec() returns only once the menu has closed, so the menu can live on the stack and takes
    // its actions with it.
    menu.exec(list_->viewport()->mapToGlobal(position));
}

} // namespace brevlon
