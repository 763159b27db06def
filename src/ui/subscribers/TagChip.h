#pragma once

#include "models/Tag.h"

#include <QFrame>

class QPushButton;

namespace brevlon {

// A pill showing one tag that toggles when pressed anywhere on it.
class TagChip : public QFrame {
    Q_OBJECT

  public:
    static constexpr const char* DEFAULT_COLOR = "#3498db";

    explicit TagChip(const Tag& tag, QWidget* parent = nullptr);
    // A tag the subscriber has that the master list does not (imported, or left by a rename).
    explicit TagChip(const QString& unlisted_name, QWidget* parent = nullptr);

    QString tag_name() const { return name_; }
    bool is_listed() const { return tag_.id().has_value(); }
    const Tag& tag() const { return tag_; }
    bool is_checked() const { return checked_; }
    // The focusable part of the chip, in the dialog's tab order.
    QPushButton* button() const { return label_; }
    // Changes state and look only when the state differs; emits only when asked.
    void set_checked(bool checked, bool emit_signal = true);

  signals:
    void toggled(const QString& tag_name, bool checked);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void toggle();
    void update_style();

    void build();

    Tag tag_;
    QString name_;
    bool checked_ = false;
    QPushButton* label_ = nullptr;
};

} // namespace brevlon
