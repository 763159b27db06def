/*
 * Edits HTML as plain text while html_ holds the full source, apart from what the editor displays.
 * Text flows from html_ to the editor in show_text, and back in on_text_changed when the user
 * types in the full view. The collapsed view is for display alone, so its shortened text must not
 * reach html_.
 */
#include "ui/campaigns/RawHtmlEditor.h"

#include "ui/campaigns/CollapsedImages.h"
#include "ui/theme/ThemeManager.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace brevlon {

RawHtmlEditor::RawHtmlEditor(QWidget* parent) : QGroupBox(QStringLiteral("Email Body (HTML)"), parent) {
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("This campaign was created before template tracking was added. You can "
                                           "edit the HTML directly below, or select a new template from Tab 1."),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #e67e22;"));
    collapse_box_ = new QCheckBox(QStringLiteral("Collapse embedded image data (read-only view)"), this);
    collapse_box_->setToolTip(QStringLiteral("Check to hide base64 image data for easier reading. The HTML becomes "
                                             "read-only when collapsed."));
    editor_ = new QPlainTextEdit(this);
    editor_->setMinimumHeight(scaled(200));
    editor_->setPlaceholderText(QStringLiteral("HTML content..."));
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(note);
    layout->addWidget(collapse_box_);
    layout->addWidget(editor_, 1);
    connect(collapse_box_, &QCheckBox::toggled, this, &RawHtmlEditor::show_text);
    connect(editor_, &QPlainTextEdit::textChanged, this, &RawHtmlEditor::on_text_changed);
}

// Emits html_changed exactly once, even for the same HTML, because show_text keeps the editor's
// own change signal from being handled.
void RawHtmlEditor::set_html(const QString& html) {
    html_ = html;
    show_text();
    emit html_changed();
}

void RawHtmlEditor::show_text() {
    const bool collapsed = collapse_box_->isChecked();
    // setPlainText emits textChanged before it returns. When the box has just been unchecked, this
    // flag alone stops on_text_changed from treating the refill as an edit and emitting
    // html_changed for a mere change of view.
    updating_ = true;
    editor_->setPlainText(collapsed ? collapse_embedded_images(html_) : html_);
    updating_ = false;
    editor_->setReadOnly(collapsed);
}

void RawHtmlEditor::on_text_changed() {
    // In the collapsed view the editor holds markers in place of image data; copying them back
    // would lose the images.
    if (updating_ || collapse_box_->isChecked())
        return;
    html_ = editor_->toPlainText();
    emit html_changed();
}

} // namespace brevlon
