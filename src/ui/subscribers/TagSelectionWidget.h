#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace brevlon {

class FlowLayout;
class Session;
class Tag;
class TagChip;

// The tags of the master list as chips to tick, with an inline field that
// finds or creates a tag by name. Reads and creates tags over the given
// session and commits what it creates.
class TagSelectionWidget : public QWidget {
    Q_OBJECT

    static constexpr int MIN_AREA_HEIGHT = 60;
    static constexpr int MAX_AREA_HEIGHT = 150;

  public:
    explicit TagSelectionWidget(Session& session, QWidget* parent = nullptr);

    // Names of the checked chips, in chip order.
    QStringList get_selected_tags() const;
    // Checks exactly the chips named (ignoring case); emits nothing.
    void set_selected_tags(const QStringList& names);
    // Reloads the chips and checks the previously checked names again.
    void refresh_tags();
    // Unchecks all chips, then emits tags_changed once with an empty list.
    void clear_selection();
    // Whether a chip carries this name, ignoring case.
    bool has_tag(const QString& name) const;

    const QList<TagChip*>& chips() const { return chips_; }
    QScrollArea* scroll_area() const { return scroll_; }
    QPushButton* add_button() const { return add_button_; }
    QLineEdit* new_tag_input() const { return input_; }
    QPushButton* confirm_button() const { return confirm_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    // Why the last typed name was refused; hidden while there is nothing to say.
    QLabel* input_error() const { return input_error_; }

  signals:
    void tags_changed(const QStringList& names);
    void tag_created(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load_chips();
    // Chips in the order shown, then "+ Add New Tag" and the new-tag row.
    void order_focus_chain();
    // The chip area grows with its chips up to MAX_AREA_HEIGHT, then scrolls.
    void fit_chip_area();
    TagChip* add_chip(const Tag& tag);
    TagChip* chip_named(const QString& name) const;
    void show_input(bool shown);
    void on_confirm_new_tag();

    Session& session_;
    QScrollArea* scroll_ = nullptr;
    QWidget* chip_area_ = nullptr;
    FlowLayout* flow_ = nullptr;
    QList<TagChip*> chips_;
    QPushButton* add_button_ = nullptr;
    QWidget* input_row_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPushButton* confirm_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QLabel* input_error_ = nullptr;
};

} // namespace brevlon
