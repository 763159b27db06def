#pragma once

#include "ui/campaigns/EmbeddedImage.h"
#include "ui/common/PersistentDialog.h"

class QLabel;

namespace brevlon {

class ImageSettingsGroup;

// "Edit Image": changes the settings of one image block, or swaps its image.
class ImageEditDialog : public PersistentDialog {
    Q_OBJECT

  public:
    explicit ImageEditDialog(const EmbeddedImage& image, QWidget* parent = nullptr);

    QString geometry_id() const override { return QStringLiteral("image_edit"); }

    // The block with the current settings (and the new image, when one was chosen).
    QString get_updated_html() const;
    // The block as it was found in the content.
    QString get_original_html() const { return image_.full_html; }
    const EmbeddedImage& image() const { return image_; }

    // Converts a replacement file; a failure shows "Error" and keeps the current image.
    bool replace_image(const QString& path);

    ImageSettingsGroup* settings() const { return settings_; }
    QLabel* info_label() const { return info_label_; }
    QLabel* thumbnail() const { return thumbnail_; }

  private:
    void browse();
    void show_thumbnail(const EmbeddedImage& image);

    EmbeddedImage image_;
    QString data_uri_;
    QLabel* thumbnail_ = nullptr;
    QLabel* info_label_ = nullptr;
    ImageSettingsGroup* settings_ = nullptr;
};

} // namespace brevlon
