// Template choice, loading a stored campaign and the live preview.
#include "repositories/EmailTemplateRepository.h"
#include "services/CampaignContentData.h"
#include "services/TokenSyntax.h"
#include "templates/BuiltinTemplates.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/EmailPreviewPanel.h"
#include "ui/campaigns/RawHtmlEditor.h"
#include "ui/campaigns/RecipientChooser.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TemplatePreviewDialog.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "utils/Logger.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.campaigns.campaign_editor"));

namespace {

// Must match the order in which the constructor adds the tabs: the gallery is 0, the details 1 and
// the recipients 2.
constexpr int DETAILS_TAB = 1;

QString template_subject(const QVariantMap& tmpl) {
    return tmpl.value(QStringLiteral("subject_template")).toString();
}

QString template_name(const QVariantMap& tmpl) {
    return tmpl.value(QStringLiteral("name")).toString();
}

} // namespace

// Names the template the content is made from, which is the token editor's and not
// selected_template_. A card that was only clicked on an empty campaign is previewed but not yet
// named here.
QString CampaignEditorDialog::content_template_name() const {
    const std::optional<QVariantMap>& current = token_editor_->current_template();
    return current ? template_name(*current) : QString();
}

bool CampaignEditorDialog::has_typed_content() const {
    // isHidden() tells whether the editor itself was hidden. isVisible() would also be false while
    // another tab is in front or the dialog is not yet shown, and typed HTML would then be missed.
    if (!raw_editor_->isHidden() && !raw_editor_->html().trimmed().isEmpty())
        return true;
    if (!token_editor_->current_template())
        return false;
    const QStringList& tokens = token_editor_->get_content_tokens();
    // Blank or whitespace-only fields do not count, so a template nobody has filled in can be
    // switched without a question.
    return std::any_of(tokens.cbegin(), tokens.cend(),
                       [this](const QString& token) { return !token_editor_->field_text(token).trimmed().isEmpty(); });
}

// The wording follows what would be lost: a raw HTML body is replaced whole, while token fields
// carry over by name. No is the default button, so pressing Enter keeps the content.
bool CampaignEditorDialog::confirm_template_switch(const QVariantMap& tmpl) {
    const QString text =
        !raw_editor_->isHidden() && !raw_editor_->html().trimmed().isEmpty()
            ? QStringLiteral("This campaign's HTML body will be replaced by the template '%1'.\n\nReplace it?")
                  .arg(template_name(tmpl))
            : QStringLiteral("Switch this campaign to the template '%1'?\n\nFields with the same name keep what you "
                             "typed; the rest of your content will be lost.")
                  .arg(template_name(tmpl));
    return QMessageBox::question(this, QStringLiteral("Change Template"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void CampaignEditorDialog::keep_current_template() {
    // Puts the gallery's selection back without acting on it again.
    const QSignalBlocker blocker(gallery_);
    const QString current = content_template_name();
    // With raw HTML or no content there is no name to go back to, so the gallery ends up with no
    // card selected.
    if (current.isEmpty() || !gallery_->select_template_by_name(current))
        gallery_->clear_selection();
}

// Puts the content into another template without asking; callers must have confirmed first if
// anything was typed.
void CampaignEditorDialog::switch_template(const QVariantMap& tmpl) {
    // Collected before set_template() replaces the fields they are read from.
    QMap<QString, QString> carried;
    for (const QString& token : token_editor_->get_content_tokens())
        carried.insert(token, token_editor_->field_text(token));
    const std::optional<QVariantMap> previous = token_editor_->current_template();
    selected_template_ = tmpl;
    const QString subject = subject_edit_->text().trimmed();
    // A subject the user never changed follows the template. If the old template's subject is
    // "News" and the field still says "News", it becomes the new one's; "Our spring news" stays.
    if (subject.isEmpty() || (previous && subject == template_subject(*previous))) {
        // A text change would refresh the preview here, with the new template chosen but the token
        // editor still holding the old one.
        const QSignalBlocker blocker(subject_edit_);
        subject_edit_->setText(template_subject(tmpl));
    }
    {
        const QSignalBlocker tokens(token_editor_);
        const QSignalBlocker raw(raw_editor_);
        token_editor_->set_template(tmpl);
        // Has to follow set_template(), since the fields to fill belong to the new template.
        token_editor_->set_values(carried);
        raw_editor_->set_html(tmpl.value(QStringLiteral("html_body")).toString());
    }
    // Hiding the editor is what marks the content as template-made: has_typed_content() and
    // snapshot() ignore a hidden editor's HTML.
    raw_editor_->hide();
    refresh_preview();
}

// On an empty campaign a click is only a trial: it sets the previewed template and an empty
// subject, and the token editor is filled later by on_template_confirmed(). Once there is content,
// a click on another card is a real switch.
void CampaignEditorDialog::on_template_selected(const QVariantMap& tmpl) {
    if (read_only_) {
        keep_current_template();
        return;
    }
    // Once the content is made from a template or typed as HTML, a click on
    // another card must not quietly put that content into another template.
    if (token_editor_->current_template() || has_typed_content()) {
        // The content already uses this template, so filling it in again could only disturb what
        // was typed.
        if (template_name(tmpl) == content_template_name())
            return;
        if (has_typed_content() && !confirm_template_switch(tmpl)) {
            keep_current_template();
            return;
        }
        switch_template(tmpl);
        return;
    }
    selected_template_ = tmpl;
    if (subject_edit_->text().trimmed().isEmpty()) {
        const QSignalBlocker blocker(subject_edit_);
        subject_edit_->setText(template_subject(tmpl));
    }
    refresh_preview();
}

void CampaignEditorDialog::on_template_confirmed(const QVariantMap& tmpl) {
    if (read_only_) {
        keep_current_template();
        return;
    }
    // A double-click first selects the card; when that switch was declined the gallery went back.
    const std::optional<QVariantMap> shown = gallery_->get_selected_template();
    // A different card in the gallery means the user has just answered No, so going on would ask
    // the same question twice.
    if (shown && template_name(*shown) != template_name(tmpl))
        return;
    // This is also the path after an accepted switch, which the first click of the double-click
    // has already carried out.
    if (token_editor_->current_template() && template_name(tmpl) == content_template_name()) {
        // Already the campaign's template: what was typed stays.
        tabs_->setCurrentIndex(DETAILS_TAB);
        return;
    }
    if (has_typed_content()) {
        if (!confirm_template_switch(tmpl)) {
            keep_current_template();
            return;
        }
        switch_template(tmpl);
        tabs_->setCurrentIndex(DETAILS_TAB);
        return;
    }
    selected_template_ = tmpl;
    // A template without a subject leaves the field as it is; one with a subject replaces the text
    // there.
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

// The choice arrives through the signal, not through the result of exec(), so closing the preview
// without choosing changes nothing.
void CampaignEditorDialog::on_preview_requested(const QVariantMap& tmpl) {
    TemplatePreviewDialog dialog(tmpl, this);
    connect(&dialog, &TemplatePreviewDialog::template_selected, this, [this](const QVariantMap& chosen) {
        // As a click on its card; a card hidden by the filter is chosen directly.
        if (!gallery_->select_template_by_name(chosen.value(QStringLiteral("name")).toString()))
            on_template_selected(chosen);
    });
    dialog.exec();
}

// Runs from the constructor after the signals are connected and before the dialog may turn
// read-only.
void CampaignEditorDialog::load_campaign(const Campaign& campaign) {
    name_edit_->setText(campaign.name());
    subject_edit_->setText(campaign.subject());
    raw_editor_->set_html(campaign.body());
    if (!campaign.from_name().isEmpty())
        from_name_edit_->setText(campaign.from_name());
    if (!campaign.from_email().isEmpty())
        from_email_edit_->setText(campaign.from_email());

    // The HTML editor is shown only when no template could be linked to the body; otherwise it
    // holds the body but stays hidden.
    if (!restore_editor_state(campaign) && !campaign.body().isEmpty())
        raw_editor_->show();
    recipients_->set_segment(campaign.segment_id());
    refresh_preview();
    tabs_->setCurrentIndex(DETAILS_TAB);
}

// Returns true when the content belongs to a template, which keeps the raw editor hidden. Saved
// token values for a built-in template come first; if they are invalid or name an unknown
// template, the stored template id is tried.
bool CampaignEditorDialog::restore_editor_state(const Campaign& campaign) {
    if (!campaign.content_data().isEmpty()) {
        const std::optional<CampaignContentData> data = CampaignContentData::parse(campaign.content_data());
        if (!data) {
            logger.warning(
                QStringLiteral("Ignoring invalid content_data of campaign %1").arg(campaign.id().value_or(0)));
        } else if (const std::optional<QVariantMap> builtin = get_template_by_name(data->template_name)) {
            selected_template_ = builtin;
            // The token editor has no template yet and the raw editor is hidden, so a selection
            // signal from here takes the trial path of on_template_selected() and asks nothing.
            gallery_->select_template_by_name(data->template_name);
            const QSignalBlocker blocker(token_editor_);
            token_editor_->set_template(builtin);
            if (!data->token_values.isEmpty())
                token_editor_->set_values(data->token_values);
            return true;
        }
    }
    if (campaign.template_id()) {
        // A failed read is only logged, so the campaign still opens.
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

// A subject equal to the template's own counts as not customised and is rendered with the token
// values; other typed text is returned as it stands. Without a template, the typed text is all
// there is.
QString CampaignEditorDialog::effective_subject() const {
    const QString typed = subject_edit_->text().trimmed();
    if (!selected_template_)
        return typed;
    if (!typed.isEmpty() && typed != template_subject(*selected_template_))
        return typed;
    return token_editor_->render_subject(*selected_template_);
}

// A chosen template takes priority over raw HTML, and the placeholder appears only when there is
// neither.
void CampaignEditorDialog::refresh_preview() {
    const QString subject = effective_subject();
    preview_panel_->show_subject(subject);
    preview_panel_->show_sender(from_name_edit_->text().trimmed(), from_email_edit_->text().trimmed());
    if (selected_template_) {
        // Send-time tokens get their samples; a content token in a typed subject
        // stays visible, as it would be stored.
        QMap<QString, QString> samples = token_editor_->get_values();
        for (const QString& token : token_editor_->get_content_tokens())
            samples.remove(token);
        const QString rendered_subject = TokenSyntax::replace(subject, samples);
        // If replacing the tokens leaves nothing, the subject shown at the start stays.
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
