#pragma once

#include "models/Tag.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brevlon {

// The small form for one tag's name, description and colour.
class TagEditDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* DEFAULT_COLOR = "#3498db";
    static constexpr const char* NO_COLOR_PREVIEW = "#f0f0f0";

    explicit TagEditDialog(QWidget* parent = nullptr, const std::optional<Tag>& tag = std::nullopt);

    // "name" (trimmed), "description" (trimmed, null when empty), "color" (null when none).
    QVariantMap get_data() const;
    // Sets the colour as "Choose Color" does; an invalid colour changes nothing.
    void set_color(const QColor& color);
    void clear_color();

    QLineEdit* name_input() const { return name_input_; }
    QLineEdit* description_input() const { return description_input_; }
    QLabel* color_preview() const { return preview_; }
    QPushButton* choose_button() const { return choose_button_; }
    QPushButton* clear_button() const { return clear_button_; }
    QPushButton* save_button() const { return save_button_; }

  private:
    void choose_color();
    void show_preview(const QString& colour);
    void on_save();

    QLineEdit* name_input_ = nullptr;
    QLineEdit* description_input_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* choose_button_ = nullptr;
    QPushButton* clear_button_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QString color_;
};

} // namespace brevlon
