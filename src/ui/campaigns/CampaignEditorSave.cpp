// The editor's checks and save actions.
#include "database/Session.h"
#include "database/TransactionGuard.h"
#include "models/ValidationError.h"
#include "repositories/CampaignRepository.h"
#include "repositories/CampaignStatusClaims.h"
#include "services/CampaignContentData.h"
#include "services/ContentTokenCheck.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/CampaignForm.h"
#include "ui/campaigns/RawHtmlEditor.h"
#include "ui/campaigns/RecipientChooser.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "utils/Logger.h"

#include <QLineEdit>
#include <QMessageBox>

namespace brevlon {

// Internal to this file, so other sources of the program can define a logger of the same name
// without a clash at link time.
static const Logger logger = Logger::module(QStringLiteral("ui.campaigns.campaign_editor"));

namespace {

// Both "" and a null QString count as empty and come back as null; other text passes through
// unchanged, spaces included, so callers trim first.
QString null_if_empty(const QString& text) {
    return text.isEmpty() ? QString() : text;
}

} // namespace

// Gathers the raw field values for the checks in CampaignForm, which does its own trimming. Once a
// template is chosen those checks ignore body_html, so the raw editor's text can be passed along
// in either case.
CampaignForm CampaignEditorDialog::form() const {
    CampaignForm form;
    form.name = name_edit_->text();
    form.subject = subject_edit_->text();
    form.from_email = from_email_edit_->text();
    form.has_template = selected_template_.has_value();
    form.body_html = raw_editor_->html();
    form.specific_segment = recipients_->specific_segment_chosen();
    form.segment_id = recipients_->selected_segment_id();
    return form;
}

// A chosen template wins over whatever the raw editor holds. Raw HTML made only of spaces or line
// breaks counts as no body and gives null, while other HTML is returned untrimmed.
QString CampaignEditorDialog::body_to_store() const {
    if (selected_template_)
        return token_editor_->render_template(*selected_template_);
    return raw_editor_->html().trimmed().isEmpty() ? QString() : raw_editor_->html();
}

QString CampaignEditorDialog::content_data_to_store() const {
    if (selected_template_) {
        // The template's name and the typed values are stored beside the rendered body, because
        // the body alone no longer tells which text came from which field.
        CampaignContentData data;
        data.template_name = selected_template_->value(QStringLiteral("name")).toString();
        data.token_values = token_editor_->get_values();
        return data.to_json();
    }
    // With raw HTML and no chosen template, the content data the campaign already had is carried
    // over unchanged. Clearing the raw body drops it, and a campaign not yet stored has none to
    // carry over.
    if (!raw_editor_->html().trimmed().isEmpty() && campaign_)
        return null_if_empty(campaign_->content_data());
    return QString();
}

QStringList CampaignEditorDialog::unfilled_tokens() const {
    // Looks at the same subject, body and content data that write_campaign() stores, so the fields
    // reported here are those of the saved campaign.
    return ContentTokenCheck::unfilled(effective_subject(), body_to_store(), content_data_to_store());
}

void CampaignEditorDialog::warn_status_changed(const QString& status) {
    logger.warning(QStringLiteral("Campaign %1 changed to %2 while it was being edited; not saved")
                       .arg(campaign_ && campaign_->id() ? *campaign_->id() : 0)
                       .arg(status));
    QMessageBox::warning(this, QStringLiteral("Campaign Changed"),
                         QStringLiteral("While this editor was open, the campaign's status changed from %1 to %2 "
                                        "(a scheduled send may have started). Your changes were not saved, so "
                                        "nothing was overwritten. Close the editor and open the campaign again.")
                             .arg(campaign_->status(), status));
}

// An existing campaign is checked twice: a plain read first, which can tell the user that it was
// sent, then a check inside the transaction, which decides. campaign_ and saved_snapshot_ change
// only after the commit, so a failed save leaves the editor's state as it was and the user can try
// again.
std::optional<qint64> CampaignEditorDialog::write_campaign() {
    if (campaign_ && campaign_->id()) {
        // Sent meanwhile (or opened read-only): never turned back into a draft.
        std::optional<Campaign> stored;
        try {
            stored = campaigns_->get_by_id(*campaign_->id());
        } catch (const std::exception& e) {
            // A failed read does not end the save. stored stays empty, the comparisons with it
            // below are skipped, and the check under the lock still has to succeed.
            logger.error(QStringLiteral("Could not re-read campaign %1: %2")
                             .arg(*campaign_->id())
                             .arg(QString::fromUtf8(e.what())));
        }
        if (read_only_ || (stored && stored->status() == QLatin1String("sent"))) {
            QMessageBox::warning(this, QStringLiteral("Campaign Already Sent"),
                                 QStringLiteral("This campaign has already been sent, so it cannot be changed. Use "
                                                "Duplicate on the campaign page to reuse it."));
            return std::nullopt;
        }
        if (stored && stored->status() != campaign_->status()) {
            warn_status_changed(stored->status());
            return std::nullopt;
        }
    }
    try {
        TransactionGuard guard(session_, QStringLiteral("save campaign"));
        // The status read above may be stale by now (a scheduled send starting
        // on another thread or in another instance): check it under the lock.
        if (campaign_ && campaign_->id() &&
            !CampaignStatusClaims(session_).hold_if_status(*campaign_->id(), campaign_->status())) {
            // The transaction ends before the message box opens, since the box waits for the user
            // and would otherwise keep the transaction open all that time.
            guard.rollback();
            const std::optional<QString> now = CampaignStatusClaims(session_).status_of(*campaign_->id());
            warn_status_changed(now.value_or(QStringLiteral("deleted")));
            return std::nullopt;
        }
        // Starting from a copy keeps the fields that this editor does not set, such as the id, and
        // leaves campaign_ untouched if a later step throws.
        Campaign record = campaign_ ? *campaign_ : Campaign();
        record.set_name(name_edit_->text().trimmed());
        record.set_subject(effective_subject());
        QString body = body_to_store();
        // The column is required; an empty body is stored as empty text.
        record.set_body(body.isNull() ? QStringLiteral("") : body);
        record.set_content_data(content_data_to_store());
        record.set_from_name(null_if_empty(from_name_edit_->text().trimmed()));
        record.set_from_email(null_if_empty(from_email_edit_->text().trimmed()));
        // The chosen segment counts only while the specific segment option is on; otherwise no
        // segment is stored, even if one is still selected in the chooser.
        record.set_segment_id(recipients_->specific_segment_chosen() ? recipients_->selected_segment_id()
                                                                     : std::nullopt);
        // A save that gets this far stores a draft whatever status the campaign opened with, so an
        // edited "failed" campaign becomes "draft" too.
        record.set_status(CampaignStatus::DRAFT);
        if (record.id())
            campaigns_->update(record);
        else
            campaigns_->create(record);
        guard.commit();
        campaign_ = record;
        saved_snapshot_ = snapshot();
        // The id is read without a check here, so create() must have filled it in on the record by
        // now.
        logger.info(QStringLiteral("Saved campaign %1 as draft").arg(*record.id()));
        return record.id();
    } catch (const ValidationError& e) {
        // The guard lives inside the try block, so it is already gone when a handler runs and no
        // box is shown within the transaction. A refused value is something the user can correct,
        // so it gets a warning and no error in the log.
        QMessageBox::warning(this, QStringLiteral("Validation Error"), e.message());
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Failed to save campaign: %1").arg(message));
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Failed to save campaign: %1").arg(message));
    }
    return std::nullopt;
}

bool CampaignEditorDialog::save_as_draft() {
    const QString problem = form().draft_error();
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Validation Error"), problem);
        return false;
    }
    // Unfilled fields do not stop a draft. They are collected before the write and only added to
    // the success message as a reminder.
    const QStringList unfilled = unfilled_tokens();
    const std::optional<qint64> id = write_campaign();
    if (!id)
        return false;
    QString saved = QStringLiteral("Campaign '%1' has been saved as a draft.").arg(campaign_->name());
    if (!unfilled.isEmpty())
        saved += QStringLiteral("\n\nFill in these content fields before sending: %1")
                     .arg(ContentTokenCheck::describe(unfilled));
    QMessageBox::information(this, QStringLiteral("Draft Saved"), saved);
    emit campaign_saved(*id);
    accept();
    return true;
}

bool CampaignEditorDialog::schedule() {
    const QString problem = form().send_error();
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Validation Error"), problem);
        return false;
    }
    // The campaign must be committed before the launcher runs, because the launcher gets nothing
    // but the id. If nothing is scheduled, the draft stays stored and this dialog stays open.
    const std::optional<qint64> id = write_campaign();
    if (!id || !schedule_launcher_)
        return false;
    if (!schedule_launcher_(*id, this))
        return false;
    emit campaign_saved(*id);
    accept();
    return true;
}

bool CampaignEditorDialog::send_now() {
    QString problem = form().send_error();
    // Content fields are looked at only when the form itself has no problem, so the user sees one
    // message at a time.
    if (problem.isEmpty()) {
        const QStringList unfilled = unfilled_tokens();
        if (!unfilled.isEmpty())
            problem = QStringLiteral("Fill in these content fields before sending: %1")
                          .arg(ContentTokenCheck::describe(unfilled));
    }
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Validation Error"), problem);
        return false;
    }
    const std::optional<qint64> id = write_campaign();
    if (!id)
        return false;
    if (!send_launcher_) {
        // The draft is already stored at this point, so the result is true even though nothing was
        // sent.
        logger.warning(QStringLiteral("No send dialog available; campaign %1 saved as draft").arg(*id));
        return true;
    }
    if (send_launcher_(*id, this)) {
        emit campaign_saved(*id);
        accept();
        return true;
    }
    // The send may have changed the stored campaign (status, sent time): read it again.
    try {
        // Without this, the next save would compare against an old status. If the send moved the
        // campaign from "draft" to "failed", campaign_ would still say "draft" and
        // write_campaign() would refuse the save as changed by someone else.
        if (std::optional<Campaign> stored = campaigns_->get_by_id(*id))
            campaign_ = stored;
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Could not re-read campaign %1: %2").arg(*id).arg(QString::fromUtf8(e.what())));
    }
    return true;
}

} // namespace brevlon
