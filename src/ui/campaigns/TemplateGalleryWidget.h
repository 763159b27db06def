#pragma once

#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace brevlon {

class TemplateCard;

// A searchable, filterable grid of template cards. A click selects a card;
// a double-click or "Use Template" confirms it.
class TemplateGalleryWidget : public QWidget {
    Q_OBJECT

  public:
    static constexpr int SEARCH_DELAY_MS = 300;
    static constexpr int RESIZE_DELAY_MS = 100;
    static constexpr int CARD_STEP = 230;

    // Without templates the gallery shows the built-ins.
    explicit TemplateGalleryWidget(const std::optional<QList<QVariantMap>>& templates = std::nullopt,
                                   QWidget* parent = nullptr);

    std::optional<QVariantMap> get_selected_template() const { return selected_; }
    // True when a shown card has exactly this name; it is then selected as by a click.
    bool select_template_by_name(const QString& name);
    void clear_selection();
    // Replaces the list, clears the selection and filters again.
    void set_templates(const QList<QVariantMap>& templates);
    // A category value such as "thank_you", or nothing for all.
    void set_category_filter(const std::optional<QString>& category);
    // Filters at once (typing in the search field waits for a pause).
    void set_search_text(const QString& text);

    // Columns of the grid at a given widget width.
    static int columns_for_width(int width);
    int column_count() const { return columns_; }

    QList<TemplateCard*> cards() const { return cards_; }
    QLineEdit* search_field() const { return search_field_; }
    QComboBox* category_box() const { return category_box_; }
    QLabel* count_label() const { return count_label_; }
    QLabel* selection_label() const { return selection_label_; }
    QPushButton* use_button() const { return use_button_; }

  signals:
    void template_selected(const QVariantMap& tmpl);
    void template_confirmed(const QVariantMap& tmpl);
    void preview_requested(const QVariantMap& tmpl);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* build_filter_line();
    void apply_filter();
    void rebuild_grid();
    void select(const QVariantMap& tmpl);
    void update_selection_display();

    QList<QVariantMap> templates_;
    QList<QVariantMap> shown_;
    QList<TemplateCard*> cards_;
    std::optional<QVariantMap> selected_;
    int columns_ = 1;

    QLineEdit* search_field_ = nullptr;
    QComboBox* category_box_ = nullptr;
    QLabel* count_label_ = nullptr;
    QWidget* grid_host_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* selection_label_ = nullptr;
    QPushButton* use_button_ = nullptr;
    QTimer* search_timer_ = nullptr;
    QTimer* resize_timer_ = nullptr;
};

} // namespace brevlon
