/*
 * Shows the image blocks of a text as a list and lets the user edit or delete them one at a time.
 * content_ is the source of truth; images_ and the frames are derived from it by rebuild(). An
 * edit or deletion computes a new text with replace_image_block() and hands it to apply(), which
 * stores it, emits it and rebuilds the list. Frame buttons know their image only by index, so
 * frames and images_ have to be renewed together.
 */
#include "ui/campaigns/ImageManagerDialog.h"

#include "ui/campaigns/ImageEditDialog.h"
#include "ui/campaigns/ImageEmbedding.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevlon {

namespace {

constexpr int THUMBNAIL_SIZE = 80;

QString alt_display(const QString& alt) {
    if (alt.isEmpty())
        return QStringLiteral("(no alt text)");
    // The result stays within 40 characters: 40 are shown whole, while 41 become the first 37 plus
    // three dots.
    return alt.size() > 40 ? alt.left(37) + QStringLiteral("...") : alt;
}

QString dimensions_text(const EmbeddedImage& image) {
    QStringList parts;
    if (image.width)
        parts << QStringLiteral("%1px wide").arg(*image.width);
    if (image.height)
        parts << QStringLiteral("%1px tall").arg(*image.height);
    return parts.isEmpty() ? QStringLiteral("Auto size") : parts.join(QStringLiteral(", "));
}

} // namespace

ImageManagerDialog::ImageManagerDialog(const QString& html_content, QWidget* parent)
    : PersistentDialog(parent), content_(html_content) {
    setWindowTitle(QStringLiteral("Manage Images"));
    setMinimumSize(scaled(550), scaled(400));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Embedded Images"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    count_label_ = new QLabel(this);
    layout->addWidget(count_label_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    list_ = new QWidget(scroll);
    list_layout_ = new QVBoxLayout(list_);
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    rebuild();
    _restore_geometry();
}

// Discards the old rows and parses content_ again. Used for the first fill as well as after each
// change.
void ImageManagerDialog::rebuild() {
    while (QLayoutItem* item = list_layout_->takeAt(0)) {
        // This can run inside the click handler of a button in one of these frames, by way of
        // apply(). Deleting the frame at once would destroy the button while its signal is still
        // being delivered.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt() hands over ownership of the layout item, which is separate from its widget. The
        // stretch at the end is an item without a widget.
        delete item;
    }
    frames_.clear();
    images_ = image_embedding::parse_embedded_images(content_);
    count_label_->setText(QStringLiteral("%1 image(s) found").arg(images_.size()));
    if (images_.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No embedded images found in the content."), list_);
        none->setStyleSheet(tone_style(TextTone::MUTED));
        list_layout_->addWidget(none);
    }
    for (int i = 0; i < images_.size(); ++i) {
        QWidget* frame = image_frame(i, images_[i]);
        frames_ << frame;
        list_layout_->addWidget(frame);
    }
    // Takes up the spare height, so that a few frames sit together at the top.
    list_layout_->addStretch();
}

QWidget* ImageManagerDialog::image_frame(int index, const EmbeddedImage& image) {
    auto* frame = new QFrame(list_);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(frame);

    auto* thumbnail = new QLabel(frame);
    thumbnail->setFixedSize(THUMBNAIL_SIZE, THUMBNAIL_SIZE);
    thumbnail->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = image.to_pixmap(THUMBNAIL_SIZE);
    if (pixmap.isNull())
        thumbnail->setText(QStringLiteral("N/A"));
    else
        thumbnail->setPixmap(pixmap);
    row->addWidget(thumbnail);

    auto* details = new QVBoxLayout;
    auto* alt = new QLabel(frame);
    alt->setTextFormat(Qt::RichText);
    // The label renders rich text, so the alt text has to be escaped to appear literally. It is
    // shortened first, since cutting afterwards could split an entity such as "&amp;".
    alt->setText(QStringLiteral("<b>Alt:</b> ") + alt_display(image.alt_text).toHtmlEscaped());
    auto* info = new QLabel(QStringLiteral("Align: %1 | %2 | ~%3 KB")
                                .arg(image.align.left(1).toUpper() + image.align.mid(1), dimensions_text(image),
                                     image_embedding::kilobytes_text(image.size_bytes())),
                            frame);
    info->setStyleSheet(tone_style(TextTone::MUTED));
    details->addWidget(alt);
    details->addWidget(info);
    row->addLayout(details, 1);

    auto* edit = new QPushButton(QStringLiteral("Edit"), frame);
    auto* remove = new QPushButton(QStringLiteral("Delete"), frame);
    remove->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    row->addWidget(edit);
    row->addWidget(remove);
    // The buttons capture the index, not the image. It stays right until the next rebuild(), which
    // replaces the frame along with the list.
    connect(edit, &QPushButton::clicked, this, [this, index] { edit_image(index); });
    connect(remove, &QPushButton::clicked, this, [this, index] { delete_image(index); });
    return frame;
}

void ImageManagerDialog::edit_image(int index) {
    if (index < 0 || index >= images_.size())
        return;
    // A copy, so the position and text used for the replacement do not depend on images_ while the
    // modal dialog is running.
    const EmbeddedImage image = images_[index];
    ImageEditDialog dialog(image, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    apply(image_embedding::replace_image_block(content_, image, dialog.get_updated_html()));
}

void ImageManagerDialog::delete_image(int index) {
    if (index < 0 || index >= images_.size())
        return;
    const EmbeddedImage image = images_[index];
    // No is the default button, so pressing Enter does not delete the image.
    if (QMessageBox::question(this, QStringLiteral("Delete Image"),
                              QStringLiteral("Are you sure you want to delete this image?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // An empty replacement removes just the block itself; the text and line breaks around it stay.
    apply(image_embedding::replace_image_block(content_, image, QString()));
}

// The list has to be parsed again after each change, because blocks further on move: deleting one
// of 200 characters shifts the later positions by 200. Listeners receive the new content before
// the list is rebuilt.
void ImageManagerDialog::apply(const QString& content) {
    content_ = content;
    emit content_updated(content_);
    rebuild();
}

} // namespace brevlon
