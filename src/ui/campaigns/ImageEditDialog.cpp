/*
 * Lets the user change one image block and builds its new markup on request. The constructor fills
 * the preview and the settings from the given image; a replacement file only swaps data_uri_ and
 * refreshes the preview. Nothing is written back to any content here: after the dialog is
 * accepted, the caller fetches get_updated_html() and puts it in place of the old block.
 */
#include "ui/campaigns/ImageEditDialog.h"

#include "ui/campaigns/ImageEmbedding.h"
#include "ui/campaigns/ImageSettingsGroup.h"
#include "utils/Logger.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.widgets.image_edit"));

namespace {

constexpr int THUMBNAIL_SIZE = 120;

} // namespace

// data_uri_ starts as the URI of the given image, so saving without choosing a file keeps the
// picture. image_ itself is not changed afterwards, which lets get_original_html() return the old
// block even after a replacement.
ImageEditDialog::ImageEditDialog(const EmbeddedImage& image, QWidget* parent)
    : PersistentDialog(parent), image_(image), data_uri_(image.data_uri) {
    setWindowTitle(QStringLiteral("Edit Image"));
    auto* layout = new QVBoxLayout(this);

    auto* current = new QGroupBox(QStringLiteral("Current Image"), this);
    auto* current_row = new QHBoxLayout(current);
    thumbnail_ = new QLabel(current);
    thumbnail_->setFixedSize(THUMBNAIL_SIZE, THUMBNAIL_SIZE);
    thumbnail_->setAlignment(Qt::AlignCenter);
    thumbnail_->setStyleSheet(QStringLiteral("border: 1px solid #bdc3c7; background: #f8f9fa;"));
    info_label_ = new QLabel(current);
    info_label_->setText(QStringLiteral("Type: %1\nSize: ~%2 KB")
                             .arg(image.mime_type(), image_embedding::kilobytes_text(image.size_bytes())));
    auto* replace_button = new QPushButton(QStringLiteral("Replace Image..."), current);
    auto* info_column = new QVBoxLayout;
    info_column->addWidget(info_label_);
    info_column->addWidget(replace_button);
    info_column->addStretch();
    current_row->addWidget(thumbnail_);
    current_row->addLayout(info_column, 1);
    layout->addWidget(current);
    show_thumbnail(image);

    settings_ = new ImageSettingsGroup(this);
    settings_->set_values(image.alt_text, image.width, image.height, image.align);
    layout->addWidget(settings_);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(replace_button, &QPushButton::clicked, this, &ImageEditDialog::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    _restore_geometry();
}

void ImageEditDialog::show_thumbnail(const EmbeddedImage& image) {
    const QPixmap pixmap = image.to_pixmap(THUMBNAIL_SIZE);
    if (pixmap.isNull()) {
        // The order matters: QLabel shows either text or a pixmap, and setting one clears the
        // other. Clearing the pixmap last would wipe the message.
        thumbnail_->setPixmap(QPixmap());
        thumbnail_->setText(QStringLiteral("Preview\nUnavailable"));
    } else {
        thumbnail_->setText(QString());
        thumbnail_->setPixmap(pixmap);
    }
}

void ImageEditDialog::browse() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select Replacement Image"), QString(),
                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp);;All Files (*)"));
    // The path is empty when the user cancels. "All Files" lets other types through, so the type
    // check is left to the conversion in replace_image().
    if (!path.isEmpty())
        replace_image(path);
}

bool ImageEditDialog::replace_image(const QString& path) {
    const image_embedding::DataUriResult result = image_embedding::image_to_base64_data_uri(path);
    // A failure returns before any member or label has changed, so the dialog goes on showing and
    // saving the previous image.
    if (!result.ok()) {
        logger.warning(QStringLiteral("Replacement image not loaded: %1").arg(result.error));
        QMessageBox::warning(this, QStringLiteral("Error"), result.error);
        return false;
    }
    data_uri_ = result.data_uri;
    const QString size_kb = image_embedding::kilobytes_text(result.size_bytes);
    info_label_->setText(QStringLiteral("NEW: %1\nSize: ~%2 KB").arg(QFileInfo(path).fileName(), size_kb));
    // to_pixmap() reads only data_uri, so the other fields can keep their defaults.
    EmbeddedImage replacement;
    replacement.data_uri = data_uri_;
    show_thumbnail(replacement);
    // Only a notice: the new image is already in place and the method still returns true. The
    // limit itself passes, so 512000 bytes (500 KB) gives no message and 512001 does.
    if (result.size_bytes > image_embedding::MAX_IMAGE_SIZE_BYTES)
        QMessageBox::warning(this, QStringLiteral("Large Image"),
                             QStringLiteral("Image is %1 KB. Large images may slow email loading.").arg(size_kb));
    return true;
}

// Builds the whole block anew from data_uri_ and the values the settings hold at the time of the
// call, so any spacing particular to the old markup is not carried over.
QString ImageEditDialog::get_updated_html() const {
    return image_embedding::generate_image_html(data_uri_, settings_->alt_text(), settings_->image_width(),
                                                settings_->image_height(), settings_->alignment());
}

} // namespace brevlon
