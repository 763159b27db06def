/*
 * Shows one template twice over: as written, in the source and info tabs, and filled in, in the
 * subject line and the preview. The constructor copies the template, collects its tokens and then
 * builds the header, tabs, optional value panel and footer. Several of those parts read the token
 * list, so it has to be ready first. Rendering takes its values from the panel, or from the stock
 * samples when there is no panel, and runs again when the panel reports a change. Confirming hands
 * the untouched template, not the rendered text, to the listeners before the dialog closes.
 */
#include "ui/campaigns/TemplatePreviewDialog.h"

#include "models/TemplateCategory.h"
#include "services/TokenSyntax.h"
#include "ui/campaigns/PersonalizationPanel.h"
#include "ui/campaigns/TemplateCard.h"
#include "ui/campaigns/TokenSampleValues.h"
#include "ui/common/DisplayText.h"
#include "ui/common/HtmlPreviewBrowser.h"
#include "ui/common/NumberText.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

namespace {

// Looks the stored value up among the known categories and gives its display name. A value that
// matches none is shown as it stands, so an unknown category still appears in the info tab.
QString category_display(const QString& value) {
    const std::optional<TemplateCategory> category = enum_from_value<TemplateCategory>(value);
    return category ? display_name(*category) : value;
}

} // namespace

TemplatePreviewDialog::TemplatePreviewDialog(const QVariantMap& tmpl, QWidget* parent)
    : WithContextHelp<PersistentDialog>(parent), template_(tmpl) {
    const QString name = text("name");
    setWindowTitle(QStringLiteral("Template Preview: ") + (name.isEmpty() ? QStringLiteral("Untitled") : name));
    setMinimumSize(900, 700);
    // Body and subject can share tokens: a {{first_name}} in both is extracted twice and kept
    // once. The sort compares character codes, so a name starting with a capital comes before one
    // in lower case. This must run before build_info_tab and build_footer, which read tokens_ for
    // their list and count.
    tokens_ = TokenSyntax::extract(text("html_body")) + TokenSyntax::extract(text("subject_template"));
    tokens_.removeDuplicates();
    std::sort(tokens_.begin(), tokens_.end());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(build_header());

    auto* content = new QHBoxLayout;
    content->setContentsMargins(12, 8, 12, 8);
    auto* left = new QVBoxLayout;
    auto* subject_row = new QHBoxLayout;
    auto* subject_title = new QLabel(QStringLiteral("Subject:"), this);
    subject_title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    subject_label_ = new QLabel(this);
    // By default a QLabel guesses whether its text is rich text. The subject comes from the
    // template and from typed values, so plain format makes any markup in it show as characters.
    subject_label_->setTextFormat(Qt::PlainText);
    subject_label_->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: bold; background-color: white; color: #2c3e50; "
                       "border: 1px solid #dee2e6; padding: 6px;")
            .arg(scaled(14)));
    subject_row->addWidget(subject_title);
    subject_row->addWidget(subject_label_, 1);
    left->addLayout(subject_row);

    tabs_ = new QTabWidget(this);
    preview_ = new HtmlPreviewBrowser(tabs_);
    preview_->setMinimumHeight(scaled(400));
    tabs_->addTab(preview_, QStringLiteral("Preview"));
    source_view_ = new QPlainTextEdit(tabs_);
    source_view_->setReadOnly(true);
    source_view_->setFont(QFont(QStringLiteral("Consolas"), scaled(10)));
    source_view_->setStyleSheet(QStringLiteral("background-color: #1e1e1e; color: #d4d4d4;"));
    // The source tab is filled once from the stored HTML, with its tokens still in braces. Panel
    // changes reach the preview but not this view.
    source_view_->setPlainText(text("html_body"));
    tabs_->addTab(source_view_, QStringLiteral("HTML Source"));
    tabs_->addTab(build_info_tab(), QStringLiteral("Template Info"));
    left->addWidget(tabs_, 1);
    content->addLayout(left, 3);

    // With tokens, the left column and the panel share the width by their stretch factors, 3 to 1.
    // Without tokens panel_ stays null, the left column has the row to itself, and render_preview
    // has to cope with the null pointer.
    if (!tokens_.isEmpty()) {
        panel_ = new PersonalizationPanel(this);
        panel_->set_tokens(tokens_);
        content->addWidget(panel_, 1);
        // Connected after set_tokens, so a signal sent while the panel is being filled would not
        // render here; the call near the end of the constructor does the first rendering.
        connect(panel_, &PersonalizationPanel::values_changed, this, &TemplatePreviewDialog::render_preview);
    }
    layout->addLayout(content, 1);
    layout->addWidget(build_footer());

    // Needs subject_label_, preview_ and, if there is one, panel_, so it comes after all of them
    // are built.
    render_preview();
    _restore_geometry();
}

// A missing key gives an invalid QVariant, whose string is empty. Callers therefore test isEmpty()
// for both a missing and a blank entry and choose their own fallback, such as "Untitled" or "N/A".
QString TemplatePreviewDialog::text(const char* key) const {
    return template_.value(QLatin1String(key)).toString();
}

QWidget* TemplatePreviewDialog::build_header() {
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("PreviewHeader"));
    // The selector names this one object because QLabel is itself a QFrame: a bare QFrame rule
    // would also draw the background and bottom border on the labels inside the band.
    band->setStyleSheet(
        QStringLiteral("QFrame#PreviewHeader { background-color: #f8f9fa; border-bottom: 1px solid #dee2e6; }"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 10, 12, 10);
    const QString category = text("category");
    auto* badge = new QLabel(display_text::token_title(category), band);
    badge->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-weight: bold; font-size: %2px; "
                                        "padding: 3px 8px; border-radius: 3px;")
                             .arg(TemplateCard::category_color(category))
                             .arg(scaled(11)));
    auto* name = new QLabel(text("name"), band);
    name->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold; color: #2c3e50;").arg(scaled(18)));
    // The band has room for a short form only; build_info_tab shows the description in full.
    description_label_ = new QLabel(display_text::shortened(text("description"), 80, 77), band);
    // The band stays light in both themes, so its texts keep light-theme tones.
    description_label_->setStyleSheet(
        QStringLiteral("color: %1;").arg(text_tone_colour(TextTone::MUTED, false).name()));
    row->addWidget(badge);
    row->addWidget(name);
    row->addStretch();
    row->addWidget(description_label_);
    return band;
}

QWidget* TemplatePreviewDialog::build_info_tab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* info = new QGroupBox(QStringLiteral("Template Information"), page);
    auto* form = new QFormLayout(info);
    // Template text goes through this helper so that markup in a name, description or subject is
    // shown literally, and long values wrap instead of widening the dialog.
    const auto plain = [info](const QString& value) {
        auto* label = new QLabel(value, info);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    };
    const QString description = text("description");
    const QString subject = text("subject_template");
    form->addRow(QStringLiteral("Name:"), plain(text("name")));
    form->addRow(QStringLiteral("Category:"), plain(category_display(text("category"))));
    form->addRow(QStringLiteral("Description:"),
                 plain(description.isEmpty() ? QStringLiteral("No description") : description));
    form->addRow(QStringLiteral("Subject Template:"), plain(subject.isEmpty() ? QStringLiteral("N/A") : subject));
    layout->addWidget(info);

    if (!tokens_.isEmpty()) {
        auto* group = new QGroupBox(QStringLiteral("Personalization Tokens"), page);
        auto* group_layout = new QVBoxLayout(group);
        QStringList braced;
        for (const QString& token : tokens_)
            braced << TokenSyntax::token(token);
        // The helper creates its labels as children of the information box; adding them to this
        // group's layout moves them to the group.
        auto* list = plain(braced.join(QStringLiteral(", ")));
        list->setStyleSheet(QStringLiteral("color: #7f8c8d; font-family: monospace;"));
        group_layout->addWidget(list);
        auto* note =
            plain(QStringLiteral("These tokens will be replaced with subscriber data when the email is sent."));
        group_layout->addWidget(note);
        layout->addWidget(group);
    }
    layout->addStretch();
    return page;
}

QWidget* TemplatePreviewDialog::build_footer() {
    auto* band = new QFrame(this);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 8, 12, 10);
    footer_label_ = new QLabel(QStringLiteral("HTML Size: %1 bytes | Tokens: %2")
                                   .arg(with_thousands(text("html_body").size()))
                                   .arg(tokens_.size()),
                               band);
    auto* close = new QPushButton(QStringLiteral("Close"), band);
    close->setMinimumWidth(scaled(100));
    use_button_ = new QPushButton(QStringLiteral("Use This Template"), band);
    use_button_->setMinimumWidth(scaled(150));
    use_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #3498db; color: white; "
                                              "font-weight: bold; padding: 6px 12px; border-radius: 4px; }"));
    row->addWidget(footer_label_);
    row->addStretch();
    row->addWidget(close);
    row->addWidget(use_button_);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The signal goes out before accept(), so directly connected slots run while the dialog is
    // still open. Close ends in reject() and sends no template_selected.
    connect(use_button_, &QPushButton::clicked, this, [this] {
        emit template_selected(template_);
        accept();
    });
    return band;
}

// Can be called again at any time after construction, since it starts from the stored template and
// not from the last result. Rendering the earlier output would find no tokens left to fill with
// the new values.
void TemplatePreviewDialog::render_preview() {
    // panel_ is null just when the template has no tokens, so the sample values then serve only to
    // give replace() a map.
    const QMap<QString, QString> values = panel_ ? panel_->get_values() : TokenSampleValues::all_values();
    const QString subject = text("subject_template");
    subject_label_->setText(subject.isEmpty() ? QStringLiteral("(No subject)") : TokenSyntax::replace(subject, values));
    rendered_html_ = TokenSyntax::replace(text("html_body"), values);
    preview_->show_email(rendered_html_);
}

} // namespace brevlon
