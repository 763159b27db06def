#pragma once

#include "ui/campaigns/EmbeddedImage.h"
#include "ui/common/PersistentDialog.h"

#include <QList>

class QLabel;
class QVBoxLayout;

namespace brevlon {

// "Manage Images": lists the image blocks of some content, each with Edit
// and Delete. Every change is reported with the whole new content.
class ImageManagerDialog : public PersistentDialog {
    Q_OBJECT

  public:
    explicit ImageManagerDialog(const QString& html_content, QWidget* parent = nullptr);

    QString geometry_id() const override { return QStringLiteral("image_manager"); }

    const QString& get_content() const { return content_; }
    const QList<EmbeddedImage>& images() const { return images_; }

    // Opens the edit dialog for the image at `index` (modal).
    void edit_image(int index);
    // Asks, then removes the image at `index`.
    void delete_image(int index);

    QLabel* count_label() const { return count_label_; }
    // The frames of the listed images, in order.
    QList<QWidget*> image_frames() const { return frames_; }

  signals:
    void content_updated(const QString& content);

  private:
    void rebuild();
    QWidget* image_frame(int index, const EmbeddedImage& image);
    void apply(const QString& content);

    QString content_;
    QList<EmbeddedImage> images_;
    QList<QWidget*> frames_;
    QLabel* count_label_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
};

} // namespace brevlon
