/*
 * Lists the pending sends in a table and cancels the selected one after a question. refresh()
 * loads the rows through the repository into the model; the cancel button follows the selection,
 * and cancel_selected() calls the scheduler, reloads, emits schedule_cancelled and then tells the
 * user. Reads go through the session and cancellation through the scheduler, both held by
 * reference, so both must outlive the dialog.
 */
#include "ui/scheduling/ScheduleManagerDialog.h"

#include "database/Session.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/scheduler/CampaignScheduler.h"
#include "ui/scheduling/ScheduleTableModel.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.scheduling.schedule_manager_dialog"));

} // namespace

ScheduleManagerDialog::ScheduleManagerDialog(CampaignScheduler& scheduler, Session& session, QWidget* parent)
    : WithContextHelp<WithGeometryPersistence<QDialog>>(parent), scheduler_(scheduler), session_(session) {
    setWindowTitle(QStringLiteral("Scheduled Campaigns"));
    setModal(true);
    setMinimumSize(scaled(600), scaled(400));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("View and manage scheduled campaign sends:"), this));

    model_ = new ScheduleTableModel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    // Times, zones and recurrences as wide as their texts and headers; the
    // campaign's name takes the rest, so neither is cut in a narrow dialog.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call above, which sets the mode of every column, and setModel(), without
    // which the header has no such column.
    table_->horizontalHeader()->setSectionResizeMode(ScheduleTableModel::CAMPAIGN, QHeaderView::Stretch);
    table_->horizontalHeader()->setMinimumSectionSize(scaled(80));
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table_);

    auto* buttons = new QHBoxLayout();
    cancel_button_ = new QPushButton(QStringLiteral("Cancel Selected"), this);
    cancel_button_->setEnabled(false);
    auto* refresh_button = new QPushButton(QStringLiteral("Refresh"), this);
    auto* close_button = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(cancel_button_);
    buttons->addWidget(refresh_button);
    buttons->addStretch();
    buttons->addWidget(close_button);
    layout->addLayout(buttons);

    // The selection model comes with setModel(); another setModel() call would replace it and
    // leave this connection on the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { cancel_button_->setEnabled(selected_schedule_id().has_value()); });
    connect(cancel_button_, &QPushButton::clicked, this, &ScheduleManagerDialog::cancel_selected);
    connect(refresh_button, &QPushButton::clicked, this, &ScheduleManagerDialog::refresh);
    connect(close_button, &QPushButton::clicked, this, &ScheduleManagerDialog::accept);
    refresh();
    _restore_geometry();
}

void ScheduleManagerDialog::refresh() {
    std::vector<ScheduleListEntry> entries;
    try {
        entries = ScheduledCampaignRepository(session_).list_pending();
    } catch (const std::exception& e) {
        // The entries stay empty after a failed load, so the table then shows no rows rather than
        // the old ones.
        logger.error(QStringLiteral("Failed to load schedules: %1").arg(QString::fromUtf8(e.what())));
    }
    model_->set_entries(std::move(entries));
    // A model reset clears the selection without selectionChanged, so the button would otherwise
    // stay enabled for a row that is gone.
    cancel_button_->setEnabled(selected_schedule_id().has_value());
}

std::optional<qint64> ScheduleManagerDialog::selected_schedule_id() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // Single selection allows one row at most, and the model gives the id for a cell in any
    // column, so the first index will do.
    return rows.first().data(SCHEDULE_ID_ROLE).toLongLong();
}

void ScheduleManagerDialog::cancel_selected() {
    const std::optional<qint64> selected = selected_schedule_id();
    if (!selected)
        return;
    // Taken before the question opens, since events still run while it is shown and the selection
    // could change; the answer is about this id.
    const qint64 schedule_id = *selected;
    const auto answer = QMessageBox::question(this, QStringLiteral("Cancel Schedule"),
                                              QStringLiteral("Are you sure you want to cancel this scheduled send?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Stays false when the scheduler returns false and when it throws, so both end in the same
    // warning.
    bool cancelled = false;
    try {
        cancelled = scheduler_.cancel_schedule(schedule_id);
    } catch (const std::exception& e) {
        logger.error(
            QStringLiteral("Failed to cancel schedule %1: %2").arg(schedule_id).arg(QString::fromUtf8(e.what())));
    }
    if (cancelled) {
        refresh();
        // Emitted before the message box, which blocks until it is closed, so listeners need not
        // wait for the user.
        emit schedule_cancelled(schedule_id);
        QMessageBox::information(this, QStringLiteral("Schedule Cancelled"),
                                 QStringLiteral("The scheduled send has been cancelled."));
    } else {
        QMessageBox::warning(this, QStringLiteral("Cancel Failed"),
                             QStringLiteral("Failed to cancel the scheduled send. It may have already been sent."));
    }
}

} // namespace brevlon
