/*
 * Turns a chosen image file and its settings into an HTML block, with a live preview of the
 * markup. load_file() stores the data URI that get_html() combines with the current settings. Both
 * a new file and a changed setting lead to update_html(), so the preview shows the same text that
 * the caller gets from get_html() after accepting.
 */
#include "ui/campaigns/ImageEmbedDialog.h"

#include "ui/campaigns/ImageEmbedding.h"
#include "ui/campaigns/ImageSettingsGroup.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.widgets.image_embed"));

ImageEmbedDialog::ImageEmbedDialog(QWidget* parent) : PersistentDialog(parent) {
    setWindowTitle(QStringLiteral("Insert Image"));
    setMinimumSize(scaled(500), scaled(400));
    auto* layout = new QVBoxLayout(this);

    auto* file_group = new QGroupBox(QStringLiteral("Image File"), this);
    auto* file_row = new QHBoxLayout(file_group);
    file_label_ = new QLabel(QStringLiteral("No file selected"), file_group);
    file_label_->setWordWrap(true);
    auto* browse_button = new QPushButton(QStringLiteral("Browse..."), file_group);
    file_row->addWidget(file_label_, 1);
    file_row->addWidget(browse_button);
    layout->addWidget(file_group);

    settings_ = new ImageSettingsGroup(this);
    layout->addWidget(settings_);

    size_warning_ = new QLabel(this);
    size_warning_->setWordWrap(true);
    size_warning_->setStyleSheet(QStringLiteral("color: #e67e22;"));
    size_warning_->hide();
    layout->addWidget(size_warning_);

    auto* html_group = new QGroupBox(QStringLiteral("Generated HTML"), this);
    auto* html_layout = new QVBoxLayout(html_group);
    html_view_ = new QPlainTextEdit(html_group);
    html_view_->setReadOnly(true);
    html_view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    html_layout->addWidget(html_view_);
    layout->addWidget(html_group, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_button_ = buttons->button(QDialogButtonBox::Ok);
    // Ok stays off until load_file() succeeds, so the dialog cannot be accepted through it without
    // an image. It is not switched off again, because a later failed load keeps the earlier image.
    ok_button_->setEnabled(false);
    layout->addWidget(buttons);

    connect(browse_button, &QPushButton::clicked, this, &ImageEmbedDialog::browse);
    // The settings are not copied into the dialog; a change only triggers a rebuild, which reads
    // them afresh.
    connect(settings_, &ImageSettingsGroup::settings_changed, this, &ImageEmbedDialog::update_html);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    _restore_geometry();
}

void ImageEmbedDialog::browse() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select Image"), QString(),
                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp);;All Files (*)"));
    // An empty path means that the user cancelled, which must not end in a "not found" error.
    if (!path.isEmpty())
        load_file(path);
}

bool ImageEmbedDialog::load_file(const QString& path) {
    const image_embedding::DataUriResult result = image_embedding::image_to_base64_data_uri(path);
    // Leaves before any member or label changes, so the file name, the warning and the preview
    // still belong to the image loaded before.
    if (!result.ok()) {
        logger.warning(QStringLiteral("Image not loaded: %1").arg(result.error));
        QMessageBox::warning(this, QStringLiteral("Error"), result.error);
        return false;
    }
    data_uri_ = result.data_uri;
    file_label_->setText(QFileInfo(path).fileName());
    // Large files are still accepted here; the conversion has already refused those above
    // MAX_EMBED_SIZE_BYTES. The label stays in the dialog, so a small file has to hide the warning
    // left by a large one.
    if (result.size_bytes > image_embedding::MAX_IMAGE_SIZE_BYTES) {
        size_warning_->setText(QStringLiteral("Warning: Image is %1 KB. Large images may slow email loading. "
                                              "Consider using a smaller image.")
                                   .arg(image_embedding::kilobytes_text(result.size_bytes)));
        size_warning_->show();
    } else {
        size_warning_->hide();
    }
    ok_button_->setEnabled(true);
    // Storing a new data URI does not emit settings_changed, so the preview has to be refreshed by
    // hand, and only after data_uri_ is set.
    update_html();
    return true;
}

// The empty check keeps a change of settings before the first file from showing a block with an
// empty src in the preview.
QString ImageEmbedDialog::get_html() const {
    if (data_uri_.isEmpty())
        return QString();
    return image_embedding::generate_image_html(data_uri_, settings_->alt_text(), settings_->image_width(),
                                                settings_->image_height(), settings_->alignment());
}

void ImageEmbedDialog::update_html() {
    html_view_->setPlainText(get_html());
}

} // namespace brevlon
