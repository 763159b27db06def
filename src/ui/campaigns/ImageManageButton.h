#pragma once

#include <QPushButton>

#include <functional>

namespace brevlon {

// "Manage Images...": lists the image blocks of the content the getter
// returns, and hands out the whole content after each edit or deletion.
class ImageManageButton : public QPushButton {
    Q_OBJECT

  public:
    explicit ImageManageButton(QWidget* parent = nullptr);

    void set_content_getter(std::function<QString()> getter) { content_getter_ = std::move(getter); }
    // Opens the manager dialog (modal), or explains why there is nothing to manage.
    void open_dialog();

  signals:
    void content_updated(const QString& content);

  private:
    std::function<QString()> content_getter_;
};

} // namespace brevlon
