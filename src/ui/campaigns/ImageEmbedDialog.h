#pragma once

#include "ui/common/PersistentDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brevlon {

class ImageSettingsGroup;

// "Insert Image": reads an image file into a data URI and builds the image
// block from the chosen settings.
class ImageEmbedDialog : public PersistentDialog {
    Q_OBJECT

  public:
    explicit ImageEmbedDialog(QWidget* parent = nullptr);

    QString geometry_id() const override { return QStringLiteral("image_embed"); }

    // The block, or empty text while no image is loaded.
    QString get_html() const;
    // Converts the file at once; a failure shows "Error" and keeps the previous image.
    bool load_file(const QString& path);

    ImageSettingsGroup* settings() const { return settings_; }
    QLabel* file_label() const { return file_label_; }
    QLabel* size_warning() const { return size_warning_; }
    QPlainTextEdit* html_view() const { return html_view_; }
    QPushButton* ok_button() const { return ok_button_; }

  private:
    void browse();
    void update_html();

    QString data_uri_;
    QLabel* file_label_ = nullptr;
    QLabel* size_warning_ = nullptr;
    ImageSettingsGroup* settings_ = nullptr;
    QPlainTextEdit* html_view_ = nullptr;
    QPushButton* ok_button_ = nullptr;
};

} // namespace brevlon
