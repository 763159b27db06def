/*
 * Builds the campaign editor's window, opens a new or stored campaign in it and guards against
 * losing edits. The constructor creates the widgets, connects them to the preview, fills them from
 * the campaign or the sender settings, locks them for a campaign that is sent or being sent, and
 * last takes a snapshot of the content. Closing compares a fresh snapshot with that one and asks
 * before discarding a difference. The steps depend on this order: the build methods set the member
 * pointers that connecting, loading and locking use.
 */
#include "ui/campaigns/CampaignEditorDialog.h"

#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/segmentation/SegmentService.h"
#include "ui/campaigns/EmailPreviewPanel.h"
#include "ui/campaigns/RawHtmlEditor.h"
#include "ui/campaigns/RecipientChooser.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "ui/theme/ThemeManager.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

namespace {

// The disabled rule matters because make_read_only() switches these buttons off: without it they
// would keep their colour and look usable.
QPushButton* colored_button(const QString& text, const char* color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; "
                                         "padding: 6px 14px; border: none; border-radius: 4px; }"
                                         "QPushButton:disabled { background-color: #bdc3c7; color: #7f8c8d; }")
                              .arg(QLatin1String(color)));
    return button;
}

} // namespace

// Each part of the set-up relies on the one before it, so new widgets belong above the connections
// and new initial values above the snapshot.
CampaignEditorDialog::CampaignEditorDialog(Session& session, const std::optional<Campaign>& campaign, QWidget* parent)
    : WithGeometryPersistence<QDialog>(parent), session_(session),
      campaigns_(std::make_unique<CampaignRepository>(session)),
      subscribers_(std::make_unique<SubscriberRepository>(session)),
      segments_(std::make_unique<SegmentService>(session)), campaign_(campaign) {
    const QString title = campaign ? QStringLiteral("Edit Campaign") : QStringLiteral("Create New Campaign");
    setWindowTitle(title);
    setMinimumSize(1100, 750);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_top_line(title));
    layout->addWidget(build_read_only_banner());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Has to exist before build_details_tab(), which uses it as a parent.
    tabs_ = new QTabWidget(splitter);
    gallery_ = new TemplateGalleryWidget(std::nullopt, tabs_);
    // The position of the tabs is part of the code: the details tab is opened by its index, 1.
    tabs_->addTab(gallery_, QStringLiteral("1. Choose Template"));
    tabs_->addTab(build_details_tab(), QStringLiteral("2. Campaign Details"));
    recipients_ = new RecipientChooser(*subscribers_, *segments_, segments_->engine(), tabs_);
    tabs_->addTab(recipients_, QStringLiteral("3. Select Recipients"));
    preview_panel_ = new EmailPreviewPanel(splitter);
    splitter->addWidget(tabs_);
    splitter->addWidget(preview_panel_);
    // Every tab title whole: no scroll arrows hiding "3. Select Recipients".
    tabs_->tabBar()->setUsesScrollButtons(false);
    // Shares out the 1100 pixels of minimum width, the tabs first. If they need 480, the split is
    // 550 and 550; if they need 760, the preview would get 340 and is raised to 400.
    const int left = std::max(550, tabs_->minimumSizeHint().width());
    splitter->setSizes({left, std::max(400, 1100 - left)});
    layout->addWidget(splitter, 1);

    connect(gallery_, &TemplateGalleryWidget::template_selected, this, &CampaignEditorDialog::on_template_selected);
    connect(gallery_, &TemplateGalleryWidget::template_confirmed, this, &CampaignEditorDialog::on_template_confirmed);
    connect(gallery_, &TemplateGalleryWidget::preview_requested, this, &CampaignEditorDialog::on_preview_requested);
    connect(token_editor_, &TokenEditorWidget::values_changed, this, &CampaignEditorDialog::refresh_preview);
    connect(raw_editor_, &RawHtmlEditor::html_changed, this, &CampaignEditorDialog::refresh_preview);
    connect(preview_panel_, &EmailPreviewPanel::refresh_requested, this, &CampaignEditorDialog::refresh_preview);
    // The campaign name is left out, as the preview shows only the subject, the sender and the
    // body.
    for (QLineEdit* edit : {subject_edit_, from_name_edit_, from_email_edit_})
        connect(edit, &QLineEdit::textChanged, this, &CampaignEditorDialog::refresh_preview);

    if (campaign_) {
        load_campaign(*campaign_);
    } else {
        const SettingsManager& settings = get_settings_manager();
        // Defaults are for new campaigns only; a stored campaign with an empty sender opens with
        // empty sender fields.
        from_name_edit_->setText(settings.get_sender_name());
        from_email_edit_->setText(settings.get_sender_email());
        // Called directly because setting an empty name or address on an empty field changes no
        // text and so triggers no refresh.
        refresh_preview();
    }
    // Comes after loading, because with read_only_ set on_template_selected() would undo the
    // gallery selection that loading makes.
    if (campaign_ && (campaign_->status() == QLatin1String("sent") || campaign_->status() == QLatin1String("sending")))
        make_read_only();
    // Taken after the fields are filled, so loaded text and sender defaults do not count as the
    // user's changes.
    saved_snapshot_ = snapshot();
    _restore_geometry();
}

// Builds the banner hidden; make_read_only() finds it again by its object name, since no member
// points to it.
QWidget* CampaignEditorDialog::build_read_only_banner() {
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("read_only_banner"));
    // The id selector keeps the frame's border and background off the widgets inside it.
    banner->setStyleSheet(QStringLiteral("#read_only_banner { background-color: #fef5e7; border: 1px solid #e67e22; "
                                         "border-radius: 4px; } QLabel { color: #6e3b0b; }"));
    auto* row = new QHBoxLayout(banner);
    auto* text = new QLabel(QStringLiteral("This campaign has already been sent, so it opens read-only. Use Duplicate "
                                           "to reuse its content in a new draft."),
                            banner);
    text->setWordWrap(true);
    duplicate_button_ = new QPushButton(QStringLiteral("Duplicate"), banner);
    duplicate_button_->setToolTip(QStringLiteral("Make a new draft from this campaign"));
    row->addWidget(text, 1);
    row->addWidget(duplicate_button_);
    // The request goes out before the dialog closes; a campaign without an id has nothing to copy,
    // so the button then only closes.
    connect(duplicate_button_, &QPushButton::clicked, this, [this] {
        if (campaign_ && campaign_->id())
            emit duplicate_requested(*campaign_->id());
        QDialog::reject();
    });
    banner->hide();
    return banner;
}

// Locks everything that could change or send the campaign. Cancel and Duplicate are left out on
// purpose, or there would be no button to leave by.
void CampaignEditorDialog::make_read_only() {
    read_only_ = true;
    if (auto* banner = findChild<QFrame*>(QStringLiteral("read_only_banner")))
        banner->show();
    setWindowTitle(QStringLiteral("View Campaign"));
    // Read-only rather than disabled, so the text can still be selected and copied.
    for (QLineEdit* edit : {name_edit_, subject_edit_, from_name_edit_, from_email_edit_})
        edit->setReadOnly(true);
    for (QWidget* part : std::initializer_list<QWidget*>{gallery_, token_editor_, raw_editor_, recipients_})
        part->setEnabled(false);
    const QString why = QStringLiteral("A sent campaign cannot be changed or sent again; use Duplicate");
    for (QPushButton* button : {save_button_, schedule_button_, send_button_}) {
        button->setEnabled(false);
        button->setToolTip(why);
    }
}

// Joins everything that counts as an edit into one string that is only compared, never taken
// apart. Undoing a change by hand gives the same string again, so it no longer counts as unsaved.
QString CampaignEditorDialog::snapshot() const {
    // The raw HTML counts only while its editor is not hidden, as a template leaves its own body
    // in the hidden one. The recipient choice takes two entries, so "a segment" with none picked
    // yet, "segment" and 0, differs from "all" and 0.
    QStringList parts{name_edit_->text(),
                      subject_edit_->text(),
                      from_name_edit_->text(),
                      from_email_edit_->text(),
                      content_template_name(),
                      raw_editor_->isHidden() ? QString() : raw_editor_->html(),
                      recipients_->specific_segment_chosen() ? QStringLiteral("segment") : QStringLiteral("all"),
                      QString::number(recipients_->selected_segment_id().value_or(0))};
    // Each value carries its token's name, so the same text moved to another field is still a
    // change.
    for (const QString& token : token_editor_->get_content_tokens())
        parts << token + QLatin1Char('=') + token_editor_->field_text(token);
    // The separator is a control character that is not normally typed, so "ab" and "c" in
    // neighbouring fields do not look the same as "a" and "bc".
    return parts.join(QChar(0x1f));
}

bool CampaignEditorDialog::has_unsaved_changes() const {
    return !read_only_ && snapshot() != saved_snapshot_;
}

// Returning without calling the base class keeps the dialog open with its content. No is the
// default answer, so a stray Enter discards nothing.
void CampaignEditorDialog::reject() {
    if (has_unsaved_changes() &&
        QMessageBox::question(this, QStringLiteral("Discard Changes?"),
                              QStringLiteral("This campaign has unsaved changes. Discard them?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    WithGeometryPersistence<QDialog>::reject();
}

// Defined here, where the repository and service types are complete, as std::unique_ptr needs them
// to be in order to delete its object.
CampaignEditorDialog::~CampaignEditorDialog() = default;

QWidget* CampaignEditorDialog::build_top_line(const QString& title) {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(title, line);
    heading->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(22)));
    // At large fonts the heading wraps; the buttons keep their whole texts.
    heading->setWordWrap(true);
    auto* cancel = colored_button(QStringLiteral("Cancel"), "#7f8c8d", line);
    save_button_ = colored_button(QStringLiteral("Save as Draft"), "#3498db", line);
    schedule_button_ = colored_button(QStringLiteral("Schedule"), "#f39c12", line);
    schedule_button_->setToolTip(QStringLiteral("Schedule campaign for later"));
    // Sets the starting state only; make_read_only() later disables the button whatever this
    // constant says.
    schedule_button_->setEnabled(SCHEDULING_AVAILABLE);
    send_button_ = colored_button(QStringLiteral("Send Now"), "#9b59b6", line);
    send_button_->setToolTip(QStringLiteral("Send campaign immediately"));
    // The free room goes to the heading, so it wraps only when it must.
    row->addWidget(heading, 1);
    for (QPushButton* button : {cancel, save_button_, schedule_button_, send_button_})
        row->addWidget(button);
    // reject() is virtual, so naming the base class still runs this dialog's override and its
    // question about unsaved changes.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button_, &QPushButton::clicked, this, &CampaignEditorDialog::save_as_draft);
    connect(send_button_, &QPushButton::clicked, this, &CampaignEditorDialog::send_now);
    connect(schedule_button_, &QPushButton::clicked, this, &CampaignEditorDialog::schedule);
    return line;
}

// Creates the text fields and both content editors, which the constructor connects and
// load_campaign() fills afterwards.
QWidget* CampaignEditorDialog::build_details_tab() {
    auto* scroll = new QScrollArea(tabs_);
    // Lets the page follow the width of the scroll area; otherwise it would stay at its own size
    // hint.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* layout = new QVBoxLayout(page);

    auto* info = new QGroupBox(QStringLiteral("Campaign Information"), page);
    auto* info_form = new QFormLayout(info);
    name_edit_ = new QLineEdit(info);
    name_edit_->setPlaceholderText(QStringLiteral("e.g., December Newsletter"));
    subject_edit_ = new QLineEdit(info);
    subject_edit_->setPlaceholderText(QStringLiteral("e.g., Your December Update from Our Organization"));
    info_form->addRow(QStringLiteral("Campaign Name:"), name_edit_);
    info_form->addRow(QStringLiteral("Email Subject:"), subject_edit_);
    layout->addWidget(info);

    auto* sender = new QGroupBox(QStringLiteral("Sender Information"), page);
    auto* sender_form = new QFormLayout(sender);
    from_name_edit_ = new QLineEdit(sender);
    from_name_edit_->setPlaceholderText(QStringLiteral("e.g., John Smith"));
    from_email_edit_ = new QLineEdit(sender);
    from_email_edit_->setPlaceholderText(QStringLiteral("e.g., newsletter@example.org"));
    sender_form->addRow(QStringLiteral("From Name:"), from_name_edit_);
    sender_form->addRow(QStringLiteral("From Email:"), from_email_edit_);
    layout->addWidget(sender);

    token_editor_ = new TokenEditorWidget(page);
    layout->addWidget(token_editor_);
    // Both editors share the tab, but the raw one starts hidden and load_campaign() shows it only
    // for a body with no template. Its hidden state is read elsewhere as "the content is not raw
    // HTML", so it must not be toggled just for looks.
    raw_editor_ = new RawHtmlEditor(page);
    raw_editor_->hide();
    layout->addWidget(raw_editor_);
    layout->addStretch();
    scroll->setWidget(page);
    return scroll;
}

} // namespace brevlon
