/*
 * Opens the image manager on the text supplied by the content getter, after checking that there is
 * something to manage. The dialog works on its own copy of that text.
 */
#include "ui/campaigns/ImageManageButton.h"

#include "ui/campaigns/ImageEmbedding.h"
#include "ui/campaigns/ImageManagerDialog.h"

#include <QMessageBox>

namespace brevlon {

ImageManageButton::ImageManageButton(QWidget* parent) : QPushButton(QStringLiteral("Manage Images..."), parent) {
    setToolTip(QStringLiteral("Edit or delete embedded images"));
    connect(this, &QPushButton::clicked, this, &ImageManageButton::open_dialog);
}

void ImageManageButton::open_dialog() {
    // An empty std::function throws when called, so a button without a getter stops here.
    if (!content_getter_) {
        QMessageBox::warning(window(), QStringLiteral("Error"), QStringLiteral("No content available to manage."));
        return;
    }
    const QString content = content_getter_();
    if (image_embedding::parse_embedded_images(content).isEmpty()) {
        QMessageBox::information(window(), QStringLiteral("No Images"),
                                 QStringLiteral("No embedded images found in the content."));
        return;
    }
    ImageManagerDialog dialog(content, window());
    // Passes each change on while the dialog is still open, so closing it does not undo earlier
    // edits.
    connect(&dialog, &ImageManagerDialog::content_updated, this, &ImageManageButton::content_updated);
    dialog.exec();
}

} // namespace brevlon
