/*
 * Runs the insert dialog on a click and emits the finished block once, after the user accepts;
 * cancelling emits nothing.
 */
#include "ui/campaigns/ImageEmbedButton.h"

#include "ui/campaigns/ImageEmbedDialog.h"

namespace brevlon {

ImageEmbedButton::ImageEmbedButton(QWidget* parent) : QPushButton(QStringLiteral("Insert Image..."), parent) {
    setToolTip(QStringLiteral("Insert an image from file (will be embedded as base64)"));
    connect(this, &QPushButton::clicked, this, &ImageEmbedButton::open_dialog);
}

void ImageEmbedButton::open_dialog() {
    ImageEmbedDialog dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog is closed but still alive here, so its settings can be read.
    const QString html = dialog.get_html();
    if (!html.isEmpty())
        emit html_generated(html);
}

} // namespace brevlon
