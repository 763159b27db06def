#include "ui/scheduling/ScheduleManagerDialog.h"

#include "database/Session.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/Timezones.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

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

    table_ = new QTableWidget(0, 5, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Campaign"), QStringLiteral("Scheduled Time"),
                                       QStringLiteral("Timezone"), QStringLiteral("Recurrence"),
                                       QStringLiteral("Status")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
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

    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { cancel_button_->setEnabled(!table_->selectedItems().isEmpty()); });
    connect(cancel_button_, &QPushButton::clicked, this, &ScheduleManagerDialog::cancel_selected);
    connect(refresh_button, &QPushButton::clicked, this, &ScheduleManagerDialog::refresh);
    connect(close_button, &QPushButton::clicked, this, &ScheduleManagerDialog::accept);
    refresh();
    _restore_geometry();
}

void ScheduleManagerDialog::refresh() {
    table_->setRowCount(0);
    try {
        const std::vector<ScheduledCampaign> rows = scheduler_.get_pending_schedules();
        // Names in one query rather than one per row.
        QHash<qint64, QString> names;
        Statement stmt = session_.query(QStringLiteral(
            "SELECT c.id, c.name FROM campaigns c WHERE c.id IN (SELECT campaign_id FROM scheduled_campaigns "
            "WHERE status = 'pending' AND is_active = 1)"));
        while (stmt.next())
            names.insert(stmt.int64(0), stmt.text(1));
        table_->setRowCount(static_cast<int>(rows.size()));
        int r = 0;
        for (const ScheduledCampaign& row : rows) {
            const QString zone = row.timezone().isEmpty() ? QStringLiteral("UTC") : row.timezone();
            const QStringList cells{
                names.value(row.campaign_id(), QStringLiteral("Campaign %1").arg(row.campaign_id())),
                timezones::format_datetime_for_display(row.scheduled_time(), zone), zone,
                row.recurrence_type().isEmpty() ? QStringLiteral("once") : row.recurrence_type(),
                row.status().isEmpty() ? QStringLiteral("pending") : row.status()};
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                item->setData(SCHEDULE_ID_ROLE, QVariant::fromValue<qint64>(*row.id()));
                table_->setItem(r, c, item);
            }
            ++r;
        }
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load schedules: %1").arg(QString::fromUtf8(e.what())));
    }
    cancel_button_->setEnabled(!table_->selectedItems().isEmpty());
}

void ScheduleManagerDialog::cancel_selected() {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return;
    const qint64 schedule_id = selected.first()->data(SCHEDULE_ID_ROLE).toLongLong();
    const auto answer = QMessageBox::question(this, QStringLiteral("Cancel Schedule"),
                                              QStringLiteral("Are you sure you want to cancel this scheduled send?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    bool cancelled = false;
    try {
        cancelled = scheduler_.cancel_schedule(schedule_id);
    } catch (const std::exception& e) {
        logger.error(
            QStringLiteral("Failed to cancel schedule %1: %2").arg(schedule_id).arg(QString::fromUtf8(e.what())));
    }
    if (cancelled) {
        refresh();
        emit schedule_cancelled(schedule_id);
        QMessageBox::information(this, QStringLiteral("Schedule Cancelled"),
                                 QStringLiteral("The scheduled send has been cancelled."));
    } else {
        QMessageBox::warning(this, QStringLiteral("Cancel Failed"),
                             QStringLiteral("Failed to cancel the scheduled send. It may have already been sent."));
    }
}

} // namespace brevlon
