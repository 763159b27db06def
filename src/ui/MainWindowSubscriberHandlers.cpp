// Subscriber and tag commands of the main window. Each one that writes
// commits on success and rolls the session back on any failure, so one
// failed command never leaves half-done work in the window's session.
#include "database/Session.h"
#include "database/TransactionGuard.h"
#include "models/Subscriber.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "ui/MainWindow.h"
#include "ui/subscribers/AddSubscriberDialog.h"
#include "ui/subscribers/DeleteSubscriberDialog.h"
#include "ui/subscribers/EditSubscriberDialog.h"
#include "ui/subscribers/ManageTagsDialog.h"
#include "ui/subscribers/SubscriberListView.h"
#include "utils/Logger.h"

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

namespace {

// Exception text is read as UTF-8 for the log and the messages on screen.
QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Names in `from` that `other` lacks, ignoring case.
QStringList missing_from(const QStringList& from, const QStringList& other) {
    // With `from` = {news, Donor} and `other` = {donor, old} the result is {news}. Swapping the
    // arguments gives {old}, which is how edit_subscriber() gets the added and the removed tags
    // from one helper.
    QStringList out;
    for (const QString& name : from)
        if (!other.contains(name, Qt::CaseInsensitive))
            out << name;
    return out;
}

} // namespace

// The dialog checks for duplicates through the callback and hands the form over by signal; the
// slot saves it and reports back with set_save_result(). The subscriber and the tag counts are
// written under one guard, so neither is committed without the other.
void MainWindow::add_subscriber() {
    AddSubscriberDialog dialog(*session_, this, [this](const QString& email) {
        try {
            return subscribers_->email_exists(email);
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Duplicate check failed: %1").arg(what(e)));
            return false; // the unique index still refuses a duplicate at save
        }
    });
    connect(&dialog, &AddSubscriberDialog::subscriber_added, this, [this, &dialog](const SubscriberFormData& form) {
        // Declared outside the try block so the status message can use it. It takes the address
        // from the model, which may differ from what was typed.
        QString saved_email;
        try {
            TransactionGuard guard(*session_, QStringLiteral("add subscriber"));
            Subscriber subscriber(form.email, form.name, form.consent_given, form.consent_date);
            subscriber.set_tags(form.tags.split(QLatin1Char(',')));
            subscribers_->create(subscriber);
            // Counts the tags the model holds after set_tags(), not the raw pieces of the split
            // text. The empty second list means no tag loses a use.
            TagRepository(*session_).adjust_usage_counts(subscriber.get_tags(), {});
            guard.commit();
            saved_email = subscriber.email();
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Failed to add subscriber: %1").arg(what(e)));
            show_status(QStringLiteral("Error adding subscriber: %1").arg(what(e)), 5000);
            dialog.set_save_result(false, QStringLiteral("Could not save: %1").arg(what(e)));
            return;
        }
        reload_subscribers();
        show_status(QStringLiteral("Subscriber '%1' added successfully").arg(saved_email), 5000);
        dialog.set_save_result(true);
    });
    dialog.exec();
    bring_to_front();
}

// A subscriber that is missing or cannot be read opens no dialog. The copy loaded here serves to
// fill the form; saving reads the record again.
void MainWindow::edit_subscriber(qint64 id) {
    std::optional<Subscriber> current;
    try {
        current = subscribers_->get_by_id(id);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load subscriber %1: %2").arg(id).arg(what(e)));
    }
    if (!current)
        return;

    EditSubscriberDialog dialog(*session_, id, this, [this](const QString& email, qint64 edited_id) {
        try {
            const std::optional<Subscriber> owner = subscribers_->find_by_email(email);
            // The address counts as taken when someone else owns it. Editing subscriber 7, an
            // address owned by 7 gives false and one owned by 9 gives true.
            return owner.has_value() && owner->id() != edited_id;
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Duplicate check failed: %1").arg(what(e)));
            return false;
        }
    });
    dialog.set_subscriber_data(current->email(), current->name(), current->consent_given(), current->consent_date(),
                               current->tags().isNull() ? QString(QLatin1String("")) : current->tags(),
                               current->updated_at());
    connect(&dialog, &EditSubscriberDialog::subscriber_updated, this, [this, &dialog](const EditSubscriberData& form) {
        QString saved_email;
        try {
            TransactionGuard guard(*session_, QStringLiteral("update subscriber"));
            // Read again inside the transaction, because the row may have changed or gone while
            // the dialog was open. Returning early below leaves the guard uncommitted.
            std::optional<Subscriber> subscriber = subscribers_->get_by_id(form.id);
            if (!subscriber) {
                logger.error(QStringLiteral("Subscriber not found for update: id=%1").arg(form.id));
                show_status(QStringLiteral("Error: Subscriber not found"), 5000);
                dialog.set_save_result(false, QStringLiteral("This subscriber no longer exists."));
                return;
            }
            // Must be read before set_tags() replaces the tags, or the comparison below would find
            // no difference.
            const QStringList old_tags = subscriber->get_tags();
            subscriber->set_email(form.email);
            subscriber->set_name(form.name);
            subscriber->set_consent_given(form.consent_given);
            subscriber->set_consent_date(form.consent_date);
            subscriber->set_tags(form.tags.split(QLatin1Char(',')));
            subscribers_->update(*subscriber);
            const QStringList new_tags = subscriber->get_tags();
            // The first list gains a use and the second loses one. Tags on both sides are in
            // neither list, so saving without touching the tags leaves the counts as they were.
            TagRepository(*session_).adjust_usage_counts(missing_from(new_tags, old_tags),
                                                         missing_from(old_tags, new_tags));
            guard.commit();
            saved_email = subscriber->email();
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Failed to update subscriber: %1").arg(what(e)));
            show_status(QStringLiteral("Error updating subscriber: %1").arg(what(e)), 5000);
            dialog.set_save_result(false, QStringLiteral("Could not save: %1").arg(what(e)));
            return;
        }
        reload_subscribers();
        show_status(QStringLiteral("Subscriber '%1' updated successfully").arg(saved_email), 5000);
        dialog.set_save_result(true);
    });
    dialog.exec();
    bring_to_front();
}

// Narrows the ids to subscribers that still exist, asks for confirmation, then deletes them in one
// transaction. An exception during the deletion undoes the whole batch, not just the row that
// failed.
void MainWindow::delete_subscribers(const QList<qint64>& ids) {
    if (ids.isEmpty())
        return;
    // Both lists are filled together, so the same index in each refers to the same subscriber.
    QList<qint64> existing;
    QStringList emails;
    try {
        for (qint64 id : ids) {
            if (const std::optional<Subscriber> s = subscribers_->get_by_id(id)) {
                existing << id;
                emails << s->email();
            }
        }
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to load subscribers for deletion: %1").arg(what(e)));
        return;
    }
    // Everything asked for is already gone: nothing to confirm.
    if (existing.isEmpty()) {
        reload_subscribers();
        return;
    }
    DeleteSubscriberDialog dialog(existing, emails, this);
    connect(&dialog, &DeleteSubscriberDialog::deletion_confirmed, this, [this](const DeleteRequest& request) {
        int deleted = 0;
        try {
            TransactionGuard guard(*session_, QStringLiteral("delete subscribers"));
            TagRepository tags(*session_);
            for (qint64 id : request.subscriber_ids) {
                // The row is read again because its tags are needed to lower the usage counts and
                // cannot be read once it is deleted. A row that vanished since the confirmation is
                // skipped and not counted: of 3 requested with 1 gone, the message says 2.
                const std::optional<Subscriber> gone = subscribers_->get_by_id(id);
                if (gone && subscribers_->delete_by_id(id)) {
                    tags.adjust_usage_counts({}, gone->get_tags());
                    ++deleted;
                }
            }
            guard.commit();
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Failed to delete subscribers: %1").arg(what(e)));
            show_status(QStringLiteral("Error deleting subscribers: %1").arg(what(e)), 5000);
            return;
        }
        // The list is reloaded after the commit, so it shows the stored state.
        reload_subscribers();
        show_status(QStringLiteral("Deleted %1 subscriber%2").arg(deleted).arg(deleted > 1 ? "s" : ""), 3000);
    });
    dialog.exec();
    bring_to_front();
}

void MainWindow::manage_tags() {
    ManageTagsDialog dialog(*session_, this);
    dialog.exec();
}

} // namespace brevlon
