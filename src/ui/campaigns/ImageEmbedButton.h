#pragma once

#include <QPushButton>

namespace brevlon {

// "Insert Image...": opens the insert dialog and hands out the image block.
class ImageEmbedButton : public QPushButton {
    Q_OBJECT

  public:
    explicit ImageEmbedButton(QWidget* parent = nullptr);

    // Opens the dialog (modal); the block is emitted when it is accepted.
    void open_dialog();

  signals:
    void html_generated(const QString& html);
};

} // namespace brevlon
