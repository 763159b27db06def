// Template choice, loading a stored campaign and the live preview.
#include "repositories/EmailTemplateRepository.h"
#include "templates/BuiltinTemplates.h"
#include "ui/campaigns/CampaignContentData.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/EmailPreviewPanel.h"
#include "ui/campaigns/RawHtmlEditor.h"
#include "ui/campaigns/RecipientChooser.h"
#include "ui/campaigns/TemplatePreviewDialog.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "utils/Logger.h"

#include <QLineEdit>
#include <QTabWidget>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.campaigns.campaign_editor"));

namespace {

constexpr int DETAILS_TAB = 1;

QString template_subject(const QVariantMap& tmpl) {
    return tmpl.value(QStringLiteral("subject_template")).toString();
}

} // namespace

void CampaignEditorDialog::on_template_selected(const QVariantMap& tmpl) {
    selected_template_ = tmpl;
    if (subject_edit_->text().trimmed().isEmpty()) {
        const QSignalBlocker blocker(subject_edit_);
        subject_edit_->setText(template_subject(tmpl));
    }
    refresh_preview();
}

void CampaignEditorDialog::on_template_confirmed(const QVariantMap& tmpl) {
    selected_template_ = tmpl;
    if (!template_subject(tmpl).isEmpty()) {
        const QSignalBlocker blocker(subject_edit_);
        subject_edit_->setText(template_subject(tmpl));
    }
    {
        // One preview refresh at the end rather than one per step.
        const QSignalBlocker tokens(token_editor_);
        const QSignalBlocker raw(raw_editor_);
        token_editor_->set_template(tmpl);
        raw_editor_->set_html(tmpl.value(QStringLiteral("html_body")).toString());
    }
    // The campaign is now made from a template; the raw HTML no longer counts.
    raw_editor_->hide();
    refresh_preview();
    tabs_->setCurrentIndex(DETAILS_TAB);
}

void CampaignEditorDialog::on_preview_requested(const QVariantMap& tmpl) {
    TemplatePreviewDialog dialog(tmpl, this);
    connect(&dialog, &TemplatePreviewDialog::template_selected, this, [this](const QVariantMap& chosen) {
        // As a click on its card; a card hidden by the filter is chosen directly.
        if (!gallery_->select_template_by_name(chosen.value(QStringLiteral("name")).toString()))
            on_template_selected(chosen);
    });
    dialog.exec();
}

void CampaignEditorDialog::load_campaign(const Campaign& campaign) {
    name_edit_->setText(campaign.name());
    subject_edit_->setText(campaign.subject());
    raw_editor_->set_html(campaign.body());
    if (!campaign.from_name().isEmpty())
        from_name_edit_->setText(campaign.from_name());
    if (!campaign.from_email().isEmpty())
        from_email_edit_->setText(campaign.from_email());

    if (!restore_editor_state(campaign) && !campaign.body().isEmpty())
        raw_editor_->show();
    recipients_->set_segment(campaign.segment_id());
    refresh_preview();
    tabs_->setCurrentIndex(DETAILS_TAB);
}

bool CampaignEditorDialog::restore_editor_state(const Campaign& campaign) {
    if (!campaign.content_data().isEmpty()) {
        const std::optional<CampaignContentData> data = CampaignContentData::parse(campaign.content_data());
        if (!data) {
            logger.warning(
                QStringLiteral("Ignoring invalid content_data of campaign %1").arg(campaign.id().value_or(0)));
        } else if (const std::optional<QVariantMap> builtin = get_template_by_name(data->template_name)) {
            selected_template_ = builtin;
            gallery_->select_template_by_name(data->template_name);
            const QSignalBlocker blocker(token_editor_);
            token_editor_->set_template(builtin);
            if (!data->token_values.isEmpty())
                token_editor_->set_values(data->token_values);
            return true;
        }
    }
    if (campaign.template_id()) {
        try {
            EmailTemplateRepository templates(session_);
            if (const std::optional<EmailTemplate> stored = templates.get_by_id(*campaign.template_id()))
                gallery_->select_template_by_name(stored->name());
        } catch (const std::exception& e) {
            logger.warning(QStringLiteral("Could not read template %1: %2")
                               .arg(*campaign.template_id())
                               .arg(QString::fromUtf8(e.what())));
        }
        return true;
    }
    return false;
}

QString CampaignEditorDialog::effective_subject() const {
    const QString typed = subject_edit_->text().trimmed();
    if (!selected_template_)
        return typed;
    if (!typed.isEmpty() && typed != template_subject(*selected_template_))
        return typed;
    return token_editor_->render_subject(*selected_template_);
}

void CampaignEditorDialog::refresh_preview() {
    const QString subject = effective_subject();
    preview_panel_->show_subject(subject);
    preview_panel_->show_sender(from_name_edit_->text().trimmed(), from_email_edit_->text().trimmed());
    if (selected_template_) {
        const QString rendered_subject = token_editor_->render_text(subject, true);
        if (!rendered_subject.isEmpty())
            preview_panel_->show_subject(rendered_subject);
        preview_panel_->show_html(token_editor_->render_template(*selected_template_, true));
    } else if (!raw_editor_->html().trimmed().isEmpty()) {
        preview_panel_->show_html(raw_editor_->html());
    } else {
        preview_panel_->show_placeholder();
    }
}

} // namespace brevlon
