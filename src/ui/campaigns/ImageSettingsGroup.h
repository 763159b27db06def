#pragma once

#include <QGroupBox>

#include <optional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace brevlon {

// "Image Settings": alt text, optional width and height, and alignment.
// Shared by the insert and edit image dialogs.
class ImageSettingsGroup : public QGroupBox {
    Q_OBJECT

  public:
    explicit ImageSettingsGroup(QWidget* parent = nullptr);

    QString alt_text() const;
    // Nothing when the box shows "Auto" (0).
    std::optional<int> image_width() const;
    std::optional<int> image_height() const;
    // "left", "center" or "right".
    QString alignment() const;

    void set_values(const QString& alt_text, std::optional<int> width, std::optional<int> height, const QString& align);

    QLineEdit* alt_edit() const { return alt_edit_; }
    QSpinBox* width_box() const { return width_box_; }
    QSpinBox* height_box() const { return height_box_; }
    QPushButton* align_button(const QString& align) const;

  signals:
    void settings_changed();

  private:
    QSpinBox* dimension_box();

    QLineEdit* alt_edit_ = nullptr;
    QSpinBox* width_box_ = nullptr;
    QSpinBox* height_box_ = nullptr;
    QButtonGroup* align_group_ = nullptr;
    QPushButton* left_ = nullptr;
    QPushButton* center_ = nullptr;
    QPushButton* right_ = nullptr;
};

} // namespace brevlon
