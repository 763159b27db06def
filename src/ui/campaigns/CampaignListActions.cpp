// Context menu of the campaign page and the actions it performs itself.
#include "database/Session.h"
#include "database/TransactionGuard.h"
#include "repositories/CampaignRepository.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/campaigns/CampaignTableModel.h"
#include "utils/Logger.h"

#include <QMenu>
#include <QMessageBox>
#include <QTableView>

namespace brevlon {

// Carries the same module name as the logger in CampaignListView.cpp, so messages from both halves
// of the class appear under one name.
static const Logger logger = Logger::module(QStringLiteral("ui.campaigns.campaign_list_view"));

// The entries depend on the status the row had when the menu was built. Each action captures only
// the id, by value, because campaign is a reference that may be gone by the time an entry is
// clicked. The menu belongs to parent.
QMenu* CampaignListView::build_context_menu(const CampaignData& campaign, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const qint64 id = campaign.id;
    QAction* edit = menu->addAction(QStringLiteral("Edit Campaign"));
    // A campaign being sent (perhaps by the scheduler) is left alone.
    edit->setEnabled(campaign.status != QLatin1String("sending"));
    connect(edit, &QAction::triggered, this, [this, id] { emit edit_requested(id); });
    connect(menu->addAction(QStringLiteral("Duplicate")), &QAction::triggered, this,
            [this, id] { duplicate_campaign(id); });
    menu->addSeparator();
    const QString& status = campaign.status;
    // "draft" and "scheduled" share Send Now and differ in the second entry. "sending" matches
    // none of these branches, so such a campaign gets no send or schedule entry of its own.
    if (status == QLatin1String("draft") || status == QLatin1String("scheduled")) {
        connect(menu->addAction(QStringLiteral("Send Now")), &QAction::triggered, this,
                [this, id] { emit send_requested(id); });
        if (status == QLatin1String("draft"))
            connect(menu->addAction(QStringLiteral("Schedule...")), &QAction::triggered, this,
                    [this, id] { emit schedule_requested(id); });
        else
            connect(menu->addAction(QStringLiteral("Cancel Schedule")), &QAction::triggered, this,
                    [this, id] { emit cancel_schedule_requested(id); });
    } else if (status == QLatin1String("failed")) {
        // A retry uses the same signal as a first send; the receiver gets only the id and has to
        // look up the status itself.
        connect(menu->addAction(QStringLiteral("Retry Send")), &QAction::triggered, this,
                [this, id] { emit send_requested(id); });
        connect(menu->addAction(QStringLiteral("Reset to Draft")), &QAction::triggered, this,
                [this, id] { reset_to_draft(id); });
    } else if (status == QLatin1String("sent")) {
        connect(menu->addAction(QStringLiteral("View Report")), &QAction::triggered, this,
                [this, id] { emit report_requested(id); });
    }
    // Every series stays reachable, whatever its campaign's status.
    connect(menu->addAction(QStringLiteral("Manage Schedules...")), &QAction::triggered, this,
            &CampaignListView::manage_schedules_requested);
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setEnabled(status != QLatin1String("sending"));
    connect(remove, &QAction::triggered, this, [this, id] { delete_campaign(id); });
    return menu;
}

void CampaignListView::show_context_menu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    // A click below the last row hits no campaign, so no menu opens.
    if (!index.isValid())
        return;
    const std::optional<CampaignData> campaign = model_->get_campaign(index.row());
    if (!campaign)
        return;
    // Selecting the row makes the buttons above the table describe the same campaign as the menu.
    table_->selectRow(index.row());
    QMenu* menu = build_context_menu(*campaign, this);
    // popup() returns at once, so the menu has to outlive this function. Without this attribute
    // every closed menu would stay in memory until the view itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position is relative to the viewport, not to the table with its header, so it is mapped
    // from there.
    menu->popup(table_->viewport()->mapToGlobal(position));
}

void CampaignListView::request_edit() {
    if (const auto id = get_selected_campaign_id())
        emit edit_requested(*id);
}

void CampaignListView::request_send() {
    if (const auto id = get_selected_campaign_id())
        emit send_requested(*id);
}

// Unlike editing and sending, deleting is not passed on as a request: the question and the delete
// both happen in this class.
void CampaignListView::request_delete() {
    if (const auto id = get_selected_campaign_id())
        delete_campaign(*id);
}

// Reads the original and writes the copy in one transaction. The copy starts from an empty
// Campaign, so a field not set below, such as the id or the sent time, is not taken over.
void CampaignListView::duplicate_campaign(qint64 id) {
    try {
        TransactionGuard guard(session_, QStringLiteral("duplicate campaign"));
        const std::optional<Campaign> source = campaigns_->get_by_id(id);
        // The campaign may have been deleted since the list was loaded; reloading removes the
        // stale row.
        if (!source) {
            refresh();
            return;
        }
        // The editor state and the segment stay with the original: the copy
        // opens as raw HTML and is sent to everyone until a segment is chosen.
        Campaign copy;
        copy.set_name(source->name() + QStringLiteral(" (Copy)"));
        copy.set_subject(source->subject());
        copy.set_body(source->body());
        copy.set_from_email(source->from_email());
        copy.set_from_name(source->from_name());
        copy.set_template_id(source->template_id());
        copy.set_status(CampaignStatus::DRAFT);
        campaigns_->create(copy);
        guard.commit();
        logger.info(QStringLiteral("Duplicated campaign %1 as %2").arg(id).arg(copy.id().value_or(0)));
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("duplicate campaign"), e);
    }
    // Also reached after a failure, so the table shows what is really stored.
    refresh();
}

// Changes the status and writes the rest of the record back as it was read. If the campaign is
// gone, nothing is written or committed and the refresh drops its row.
void CampaignListView::reset_to_draft(qint64 id) {
    try {
        TransactionGuard guard(session_, QStringLiteral("reset campaign"));
        std::optional<Campaign> campaign = campaigns_->get_by_id(id);
        if (campaign) {
            campaign->set_status(CampaignStatus::DRAFT);
            campaigns_->update(*campaign);
            guard.commit();
            logger.info(QStringLiteral("Campaign %1 reset to draft").arg(id));
        }
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("reset campaign"), e);
    }
    refresh();
}

// Works in two steps, a read to get the current name for the question and then the delete in its
// own transaction, so no transaction is open while the user decides.
void CampaignListView::delete_campaign(qint64 id) {
    std::optional<Campaign> campaign;
    try {
        campaign = campaigns_->get_by_id(id);
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("read campaign"), e);
        return;
    }
    if (!campaign) {
        refresh();
        return;
    }
    // No is the default button, so pressing Enter without reading does not delete.
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Delete Campaign"),
        QStringLiteral("Are you sure you want to delete '%1'?\n\nThis action cannot be undone.").arg(campaign->name()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    try {
        TransactionGuard guard(session_, QStringLiteral("delete campaign"));
        campaigns_->delete_record(*campaign);
        guard.commit();
        logger.info(QStringLiteral("Deleted campaign %1").arg(id));
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("delete campaign"), e);
        // Reloads and leaves before the signal below, so listeners never hear of a delete that
        // failed.
        refresh();
        return;
    }
    refresh();
    // Sent after the commit, so despite its name it reports a finished delete, and the id no
    // longer leads to a stored campaign.
    emit delete_requested(id);
}

// The text in what must read on from "Failed to": "reset campaign" gives "Failed to reset
// campaign: ...". Passing both texts to one arg() call fills them in a single pass, so a "%1"
// inside the error text is not replaced.
void CampaignListView::report_failure(const QString& what, const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    logger.error(QStringLiteral("Failed to %1: %2").arg(what, message));
    QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Failed to %1: %2").arg(what, message));
}

} // namespace brevlon
